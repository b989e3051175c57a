<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutDialog</name>
    <message>
        <source>AboutDialog</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>About QuorelDirurodo</source>
        <translation>Über QuorelDirurodo</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Version:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>This software uses the libraries Qt 5 under the LGPLv3, Boost under the Boost Software License 1.0, Protocol Buffers under the BSD 3-Clause License, ZeroMQ under the LGPLv3 with a static linking exception, JsonCpp under the MIT License, OpenSSL under the Apache License 2.0 and the PostgreSQL client library under the PostgreSQL License</source>
        <translation>Diese Software verwendet die Bibliotheken Qt 5 unter der LGPLv3, Boost unter der Boost Software License 1.0, Protocol Buffers unter der BSD-3-Clause-Lizenz, ZeroMQ unter der LGPLv3 mit einer Ausnahme für statisches Linken, JsonCpp unter der MIT-Lizenz, OpenSSL unter der Apache License 2.0 und die PostgreSQL-Clientbibliothek unter der PostgreSQL-Lizenz</translation>
    </message>
</context>
<context>
    <name>AppMenu</name>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Customize the display mode.</source>
        <translation>Die Anzeige anpassen.</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Einrichtung</translation>
    </message>
    <message>
        <source>Configure servers, cameras and streaming.</source>
        <translation>Server, Kameras und Streaming einrichten.</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Geräteverbindungen verwalten</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Client-Einrichtung</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Benutzerverwaltung</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Logout current logged user.</source>
        <translation>Den angemeldeten Benutzer abmelden.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Quit the application.</source>
        <translation>Die Anwendung beenden.</translation>
    </message>
</context>
<context>
    <name>CameraLayoutDialog</name>
    <message>
        <source>PresetDialog</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <source>CAMERA PRESETS</source>
        <translation>KAMERA-VOREINSTELLUNGEN</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Kopfzeile</translation>
    </message>
    <message>
        <source>Presets to control camera's view</source>
        <translation>Voreinstellungen für die Kameraansicht</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>bearbeiten</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>Rastergröße</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorlagen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>List view</source>
        <translation>Listenansicht</translation>
    </message>
    <message>
        <source>Single view</source>
        <translation>Einzelansicht</translation>
    </message>
    <message>
        <source>Layouts</source>
        <translation>Layouts</translation>
    </message>
    <message>
        <source>You have reached the maximum of user layouts.</source>
        <translation>Sie haben die Höchstzahl eigener Layouts erreicht.</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Voreinstellung löschen</translation>
    </message>
    <message>
        <source>Do you really want to delete '%1' preset?</source>
        <translation>Möchten Sie die Voreinstellung '%1' wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>CameraLayoutEditorScene</name>
    <message>
        <source>Unwrap fields</source>
        <translation>Felder auflösen</translation>
    </message>
    <message>
        <source>Reset fields</source>
        <translation>Felder zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CameraLayoutPanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>Layouts</source>
        <translation>Layouts</translation>
    </message>
    <message>
        <source>Do you really want to reset all layouts to default?</source>
        <translation>Möchten Sie wirklich alle Layouts auf die Vorgaben zurücksetzen?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>One camera</source>
        <translation>Eine Kamera</translation>
    </message>
    <message>
        <source>4 cameras (2x2)</source>
        <translation>4 Kameras (2x2)</translation>
    </message>
    <message>
        <source>9 cameras (3x3)</source>
        <translation>9 Kameras (3x3)</translation>
    </message>
    <message>
        <source>16 cameras (4x4)</source>
        <translation>16 Kameras (4x4)</translation>
    </message>
    <message>
        <source>25 cameras (5x5)</source>
        <translation>25 Kameras (5x5)</translation>
    </message>
    <message>
        <source>36 cameras (6x6)</source>
        <translation>36 Kameras (6x6)</translation>
    </message>
    <message>
        <source>3x3 with 2x2</source>
        <translation>3x3 mit 2x2</translation>
    </message>
    <message>
        <source>4x4 with 3x3</source>
        <translation>4x4 mit 3x3</translation>
    </message>
    <message>
        <source>4x4 with 2x2</source>
        <translation>4x4 mit 2x2</translation>
    </message>
    <message>
        <source>4x4 with 2 x (2x2)</source>
        <translation>4x4 mit 2 x (2x2)</translation>
    </message>
    <message>
        <source>4x4 with 3 x (2x2)</source>
        <translation>4x4 mit 3 x (2x2)</translation>
    </message>
</context>
<context>
    <name>CVAlarmViewState</name>
    <message>
        <source>Alarm Tab</source>
        <translation>Alarm-Tab</translation>
    </message>
</context>
<context>
    <name>CamerasView</name>
    <message>
        <source>Expanded camera</source>
        <translation>Vergrößerte Kamera</translation>
    </message>
    <message>
        <source>Too many alarms / motions at the moment.
Please wait or check videos on other tabs.</source>
        <translation>Zu viele Alarme / Bewegungen im Moment.
Bitte warten Sie oder sehen Sie sich die Videos auf anderen Tabs an.</translation>
    </message>
</context>
<context>
    <name>CameraIndicatorPanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>Kameraname</translation>
    </message>
    <message>
        <source>Live/Playback indicator</source>
        <translation>Anzeige Live/Wiedergabe</translation>
    </message>
    <message>
        <source>Motion indicator</source>
        <translation>Bewegungsanzeige</translation>
    </message>
    <message>
        <source>Frame loss indicator</source>
        <translation>Anzeige verlorener Bilder</translation>
    </message>
    <message>
        <source>Record indicator</source>
        <translation>Aufnahmeanzeige</translation>
    </message>
    <message>
        <source>Make a screenshot</source>
        <translation>Bildschirmfoto aufnehmen</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Kamera schließen</translation>
    </message>
    <message>
        <source>00:00:00 00.00.00 0000000000</source>
        <translation>00:00:00 00.00.00 0000000000</translation>
    </message>
    <message>
        <source>DEVICE IS BUSY</source>
        <translation>GERÄT IST AUSGELASTET</translation>
    </message>
    <message>
        <source>Event Name</source>
        <translation>Ereignisname</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>Servername</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;DEVICE IS BUSY&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;GERÄT IST AUSGELASTET&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>-%1S</source>
        <translation>-%1 s</translation>
    </message>
    <message>
        <source>Make snapshot to %1</source>
        <translation>Bildschirmfoto nach %1</translation>
    </message>
    <message>
        <source>View live</source>
        <translation>Live ansehen</translation>
    </message>
    <message>
        <source>View playback</source>
        <translation>Aufzeichnung ansehen</translation>
    </message>
    <message>
        <source>Collapse camera to the tab</source>
        <translation>Kamera in die Registerkarte zurücksetzen</translation>
    </message>
    <message>
        <source>Expand camera over the tab</source>
        <translation>Kamera über die Registerkarte vergrößern</translation>
    </message>
    <message>
        <source>NO VIDEO</source>
        <translation>KEIN VIDEO</translation>
    </message>
    <message>
        <source>SYNCING...</source>
        <translation>SYNCHRONISIERUNG...</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Verbindung wird aufgebaut</translation>
    </message>
    <message>
        <source>Buffering</source>
        <translation>Pufferung</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Wiedergabe läuft</translation>
    </message>
    <message>
        <source>No Stream</source>
        <translation>Kein Stream</translation>
    </message>
    <message>
        <source>Access Denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
</context>
<context>
    <name>CameraPanel</name>
    <message>
        <source>Screenshot saved to file </source>
        <translation>Bildschirmfoto gespeichert in Datei </translation>
    </message>
    <message>
        <source>Error when writing screenshot to file </source>
        <translation>Fehler beim Schreiben des Bildschirmfotos in Datei </translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>ConfirmDialog</source>
        <translation>Bestätigung</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Dialogname</translation>
    </message>
    <message>
        <source>message</source>
        <translation>Nachricht</translation>
    </message>
    <message>
        <source>accept</source>
        <translation>annehmen</translation>
    </message>
    <message>
        <source>destruct</source>
        <translation>vernichten</translation>
    </message>
    <message>
        <source>discard</source>
        <translation>verwerfen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>ControlPanel</name>
    <message>
        <source>CONTROL PANEL</source>
        <translation>STEUERUNG</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>EXPLORER</translation>
    </message>
    <message>
        <source>PTZ CONTROL</source>
        <translation>PTZ-STEUERUNG</translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation>ZEITLEISTE</translation>
    </message>
    <message>
        <source>EVENTS</source>
        <translation>EREIGNISSE</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Dialogname</translation>
    </message>
    <message>
        <source>DialogText</source>
        <translation>Dialogtext</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>User ID</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>AutoLogin</source>
        <translation>Automatisch anmelden</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ANMELDEN</translation>
    </message>
    <message>
        <source>Close Application</source>
        <translation>Anwendung schließen</translation>
    </message>
    <message>
        <source>Do you want to quit QuorelDirurodo Client?</source>
        <translation>Möchten Sie QuorelDirurodo Client beenden?</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Quorel Zovevaze Client</source>
        <translation>Quorel Zovevaze Client</translation>
    </message>
    <message>
        <source>Please, wait until UI operation finished...</source>
        <translation>Bitte warten, bis der Vorgang abgeschlossen ist...</translation>
    </message>
    <message>
        <source>Please, wait for DVR&apos;s response...</source>
        <translation>Bitte auf die Antwort des Rekorders warten...</translation>
    </message>
    <message>
        <source>Too many users</source>
        <translation>Zu viele Benutzer</translation>
    </message>
    <message>
        <source>Password error</source>
        <translation>Passwortfehler</translation>
    </message>
    <message>
        <source>User has no rights to connect to this DVR</source>
        <translation>Der Benutzer darf sich nicht mit diesem Rekorder verbinden</translation>
    </message>
    <message>
        <source>QuorelDirurodo client</source>
        <translation>QuorelDirurodo Client</translation>
    </message>
    <message>
        <source>Closing application...</source>
        <translation>Anwendung wird beendet...</translation>
    </message>
</context>
<context>
    <name>MenuPanel</name>
    <message>
        <source>MENU</source>
        <translation>MENÜ</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>Hauptmenü</translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation>LIVE</translation>
    </message>
    <message>
        <source>Live mode</source>
        <translation>Live-Modus</translation>
    </message>
    <message>
        <source>PLAYBACK</source>
        <translation>ARCHIV</translation>
    </message>
    <message>
        <source>Playback mode</source>
        <translation>Wiedergabemodus</translation>
    </message>
    <message>
        <source>Quick replay panel</source>
        <translation>Schnellwiedergabe</translation>
    </message>
    <message>
        <source>QUICK
REPLAY</source>
        <translation>SCHNELL-
WIEDERGABE</translation>
    </message>
    <message>
        <source>EXPORT</source>
        <translation>EXPORT</translation>
    </message>
    <message>
        <source>Add Export tab</source>
        <translation>Export-Tab hinzufügen</translation>
    </message>
    <message>
        <source>Camera Layout panel</source>
        <translation>Kameraraster</translation>
    </message>
    <message>
        <source>Move mode</source>
        <translation>Verschiebemodus</translation>
    </message>
    <message>
        <source>Hand mode</source>
        <translation>Handmodus</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>LOG</source>
        <translation>PROTOKOLL</translation>
    </message>
    <message>
        <source>Show log</source>
        <translation>Protokoll anzeigen</translation>
    </message>
    <message>
        <source>Call Alarm tab</source>
        <translation>Alarm-Tab aufrufen</translation>
    </message>
    <message>
        <source>Full screen mode</source>
        <translation>Vollbildmodus</translation>
    </message>
    <message>
        <source>Mini mode</source>
        <translation>Minimodus</translation>
    </message>
    <message>
        <source>QUOREL</source>
        <translation>QUOREL</translation>
    </message>
    <message>
        <source>Window on top</source>
        <translation>Fenster im Vordergrund</translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation>Fenster minimieren</translation>
    </message>
    <message>
        <source>Maximize window</source>
        <translation>Fenster maximieren</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <source>Previous cameras</source>
        <translation>Vorherige Kameras</translation>
    </message>
    <message>
        <source>Next cameras</source>
        <translation>Nächste Kameras</translation>
    </message>
    <message>
        <source>Logged as </source>
        <translation>Angemeldet als </translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Destruct</source>
        <translation>Vernichten</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
</context>
<context>
    <name>OnOffButton</name>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
</context>
<context>
    <name>ProgressSplashScreen</name>
    <message>
        <source>ProgressSplashScreen</source>
        <translation>Startbildschirm</translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>Settings file error</source>
        <translation>Fehler in der Einstellungsdatei</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Die Einstellungsdatei kann nicht verwendet werden: %1. Aus ihr wurde nichts gelesen und nichts über sie geschrieben; verschieben Sie sie und starten Sie erneut.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Die Einstellungen wurden nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 could not be written</source>
        <translation>%1 konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 is not a regular file: it is a symbolic link</source>
        <translation>%1 ist keine reguläre Datei, sondern ein symbolischer Link</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>%1 kann nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 ist größer als %2 Bytes</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>%1 kann nicht ersetzt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>ALARM TAB</source>
        <translation>ALARM-TAB</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Can&apos;t set low-level hook</source>
        <translation>Die Tastatursperre kann nicht gesetzt werden</translation>
    </message>
    <message>
        <source>
Drivers: </source>
        <translation>
Treiber: </translation>
    </message>
    <message>
        <source>
LibPaths: </source>
        <translation>
Bibliothekspfade: </translation>
    </message>
    <message>
        <source>Application will be closed.</source>
        <translation>Die Anwendung wird geschlossen.</translation>
    </message>
    <message>
        <source>Can&apos;t open database:</source>
        <translation>Die Datenbank kann nicht geöffnet werden:</translation>
    </message>
</context>
<context>
    <name>SpeedControl</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>SPEED</source>
        <translation>TEMPO</translation>
    </message>
</context>
<context>
    <name>TabPanel</name>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>Alle schließen</translation>
    </message>
    <message>
        <source>Close Others</source>
        <translation>Andere schließen</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>SPEICHERN</translation>
    </message>
    <message>
        <source>Add tab</source>
        <translation>Tab hinzufügen</translation>
    </message>
    <message>
        <source>Clear tab</source>
        <translation>Tab leeren</translation>
    </message>
    <message>
        <source>SAVE VIEW AS BOOKMARK</source>
        <translation>ANSICHT ALS LESEZEICHEN SPEICHERN</translation>
    </message>
    <message>
        <source>Save with name:</source>
        <translation>Speichern unter:</translation>
    </message>
    <message>
        <source>RENAME TAB</source>
        <translation>TAB UMBENENNEN</translation>
    </message>
    <message>
        <source>Tab name</source>
        <translation>Tabname</translation>
    </message>
</context>
<context>
    <name>TrayBox</name>
    <message>
        <source>QuorelDirurodo Client application</source>
        <translation>QuorelDirurodo Client-Anwendung</translation>
    </message>
    <message>
        <source>Mi&amp;ni mode</source>
        <translation>Mi&amp;nimodus</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Ma&amp;ximieren</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
</context>
<context>
    <name>WaitPanel</name>
    <message>
        <source>Requesting server...</source>
        <translation>Server wird abgefragt...</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Daten werden geladen...</translation>
    </message>
    <message>
        <source>Saving data...</source>
        <translation>Daten werden gespeichert...</translation>
    </message>
    <message>
        <source>Refreshing data...</source>
        <translation>Daten werden aktualisiert...</translation>
    </message>
    <message>
        <source>Deleting data...</source>
        <translation>Daten werden gelöscht...</translation>
    </message>
    <message>
        <source>Address validation...</source>
        <translation>Adresse wird geprüft...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Suche läuft...</translation>
    </message>
    <message>
        <source>Checking for duplicates...</source>
        <translation>Suche nach Duplikaten...</translation>
    </message>
</context>
<context>
    <name>DeviceConnectionsModel</name>
    <message>
        <source>offline</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>online</source>
        <translation>online</translation>
    </message>
    <message>
        <source>too many users</source>
        <translation>zu viele Benutzer</translation>
    </message>
    <message>
        <source>invalid login|password</source>
        <translation>ungültiger Benutzername|Passwort</translation>
    </message>
    <message>
        <source>login failed due unknown reason</source>
        <translation>Anmeldung aus unbekanntem Grund fehlgeschlagen</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Gerätename</translation>
    </message>
    <message>
        <source>IP/P2P</source>
        <translation>IP/P2P</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>FW Version</source>
        <translation>FW-Version</translation>
    </message>
</context>
<context>
    <name>DeviceSearchModel</name>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>*****</source>
        <translation>*****</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswahl</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>IP/P2P</source>
        <translation>IP/P2P</translation>
    </message>
    <message>
        <source>P2P ID</source>
        <translation>P2P-ID</translation>
    </message>
</context>
<context>
    <name>ConnectionTypeItemDelegate</name>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
</context>
<context>
    <name>DeviceSearchDialog</name>
    <message>
        <source>SEARCH DEVICE</source>
        <translation>GERÄTESUCHE</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Add Selected devices</source>
        <translation>Ausgewählte Geräte hinzufügen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Copy IP</source>
        <translation>IP kopieren</translation>
    </message>
    <message>
        <source>Copy P2P</source>
        <translation>P2P kopieren</translation>
    </message>
</context>
<context>
    <name>DeviceConnectionsDialog</name>
    <message>
        <source>MANAGE DEVICE CONNECTIONS</source>
        <translation>GERÄTEVERBINDUNGEN VERWALTEN</translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation>SUCHEN</translation>
    </message>
    <message>
        <source>Add Manually</source>
        <translation>Manuell hinzufügen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Do you really want to delete the device %1?</source>
        <translation>Soll das Gerät %1 wirklich gelöscht werden?</translation>
    </message>
    <message>
        <source>Do you really want to delete the next devices:
 %1?</source>
        <translation>Sollen die folgenden Geräte wirklich gelöscht werden:
 %1?</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>Gerät löschen</translation>
    </message>
</context>
<context>
    <name>DeviceConnectionsEditDialog</name>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>EDIT DEVICE</source>
        <translation>GERÄT BEARBEITEN</translation>
    </message>
    <message>
        <source>NEW DEVICE</source>
        <translation>NEUES GERÄT</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>IP/P2P:</source>
        <translation>IP/P2P:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>Login:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither an IPv4 address nor a host name.</source>
        <translation>„%1“ ist weder eine IPv4-Adresse noch ein Hostname.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a P2P ID: it holds only letters and digits.</source>
        <translation>„%1“ ist keine P2P-ID: Sie besteht nur aus Buchstaben und Ziffern.</translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535.</source>
        <translation>Der Port muss eine Zahl von 1 bis 65535 sein.</translation>
    </message>
    <message>
        <source>The change was not stored: the recorder stays as it was.</source>
        <translation>Die Änderung wurde nicht gespeichert: Der Rekorder bleibt, wie er war.</translation>
    </message>
</context>
<context>
    <name>TimelineControl</name>
    <message>
        <source>Form</source>
        <translation>Formular</translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation>ZEITLEISTE</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>All  Records</source>
        <translation>Alle  Aufnahmen</translation>
    </message>
    <message>
        <source>Only Normal Records</source>
        <translation>Nur normale Aufnahmen</translation>
    </message>
    <message>
        <source>Only Motion Records</source>
        <translation>Nur Bewegungsaufnahmen</translation>
    </message>
    <message>
        <source>Only Alarm Records</source>
        <translation>Nur Alarmaufnahmen</translation>
    </message>
</context>
<context>
    <name>UserSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>USER MANAGEMENT</source>
        <translation>BENUTZERVERWALTUNG</translation>
    </message>
    <message>
        <source>USERNAME</source>
        <translation>BENUTZERNAME</translation>
    </message>
    <message>
        <source>Common Rights</source>
        <translation>Allgemeine Rechte</translation>
    </message>
    <message>
        <source>Device Permissions</source>
        <translation>Geräterechte</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Benutzer hinzufügen</translation>
    </message>
    <message>
        <source>Edit User</source>
        <translation>Benutzer bearbeiten</translation>
    </message>
    <message>
        <source>Delete Users</source>
        <translation>Benutzer löschen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Right name</source>
        <translation>Recht</translation>
    </message>
    <message>
        <source>Right description</source>
        <translation>Beschreibung</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Erlaubt</translation>
    </message>
    <message>
        <source>Device management</source>
        <translation>Geräteverwaltung</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Benutzereinrichtung</translation>
    </message>
    <message>
        <source>GUI Setup</source>
        <translation>Oberflächeneinrichtung</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Client-Einrichtung</translation>
    </message>
    <message>
        <source>Multi Monitor</source>
        <translation>Mehrere Monitore</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>Permission to add/remove/setup connected devices</source>
        <translation>Recht, verbundene Geräte hinzuzufügen, zu entfernen und einzurichten</translation>
    </message>
    <message>
        <source>Permission to playback recorded video, including Quick Playback feature</source>
        <translation>Recht, aufgezeichnetes Video wiederzugeben, auch per Schnellwiedergabe</translation>
    </message>
    <message>
        <source>Permission to export recorded video from DVR to PC</source>
        <translation>Recht, aufgezeichnetes Video vom Rekorder auf den PC zu exportieren</translation>
    </message>
    <message>
        <source>Permission to manage client users; access to User Setup dialog</source>
        <translation>Recht, die Benutzer des Clients zu verwalten; Zugang zur Benutzereinrichtung</translation>
    </message>
    <message>
        <source>Permission to manage view settings and GUI settings in Menu-&gt;View window</source>
        <translation>Recht, Ansichts- und Oberflächeneinstellungen im Menü-&gt;Ansicht zu ändern</translation>
    </message>
    <message>
        <source>Permission to change client language, export path, playback limit</source>
        <translation>Recht, Sprache, Exportpfad und Wiedergabegrenze des Clients zu ändern</translation>
    </message>
    <message>
        <source>Permission to create/use multimonitor configuration</source>
        <translation>Recht, Mehrmonitor-Konfigurationen anzulegen und zu nutzen</translation>
    </message>
    <message>
        <source>Permission to listen audiostream</source>
        <translation>Recht, den Audiostrom zu hören</translation>
    </message>
    <message>
        <source>Permission to manage PTZ devices</source>
        <translation>Recht, PTZ-Geräte zu steuern</translation>
    </message>
    <message>
        <source>Do you want to save your changes for user &apos;</source>
        <translation>Möchten Sie Ihre Änderungen für den Benutzer &apos;</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Save and Close</source>
        <translation>Speichern und schließen</translation>
    </message>
    <message>
        <source>Close without saving</source>
        <translation>Ohne Speichern schließen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Do you want to remove selected user(s): </source>
        <translation>Möchten Sie die gewählten Benutzer entfernen: </translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>The rights of user &apos;%1&apos; were not all saved. A device or channel may have been removed meanwhile: close the dialog without saving and open it again to see the user&apos;s current devices.</source>
        <translation>Die Rechte des Benutzers &apos;%1&apos; wurden nicht vollständig gespeichert. Möglicherweise wurde inzwischen ein Gerät oder Kanal entfernt: Schließen Sie den Dialog ohne Speichern und öffnen Sie ihn erneut, um die aktuellen Geräte des Benutzers zu sehen.</translation>
    </message>
</context>
<context>
    <name>UserEditDialog</name>
    <message>
        <source>NEW USER</source>
        <translation>NEUER BENUTZER</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <source>Confirm password:</source>
        <translation>Passwort bestätigen:</translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Error:</source>
        <translation>Fehler:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ABBRECHEN</translation>
    </message>
    <message>
        <source>EDIT USER</source>
        <translation>BENUTZER BEARBEITEN</translation>
    </message>
    <message>
        <source>ADD USER</source>
        <translation>BENUTZER HINZUFÜGEN</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Username can&apos;t be empty
</source>
        <translation>Der Benutzername darf nicht leer sein
</translation>
    </message>
    <message>
        <source>This username already exists. Please enter other username
</source>
        <translation>Diesen Benutzernamen gibt es schon. Bitte geben Sie einen anderen ein
</translation>
    </message>
    <message>
        <source>Passwords are not equal
</source>
        <translation>Die Passwörter stimmen nicht überein
</translation>
    </message>
</context>
<context>
    <name>DeviceRightsTreeModel</name>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
</context>
<context>
    <name>AlarmEventSource</name>
    <message>
        <source>Motion</source>
        <translation>Bewegung</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Alarm</translation>
    </message>
</context>
<context>
    <name>EventModel</name>
    <message>
        <source>Event Name</source>
        <translation>Ereignisname</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
</context>
<context>
    <name>EventPanel</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>EVENT PANEL</source>
        <translation>EREIGNISSE</translation>
    </message>
    <message>
        <source>EVENT STATISTICS</source>
        <translation>STATISTIK</translation>
    </message>
    <message>
        <source>EVENT SHOTS</source>
        <translation>BILDER</translation>
    </message>
    <message>
        <source>All Servers</source>
        <translation>Alle Server</translation>
    </message>
</context>
<context>
    <name>EventTableHeader</name>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Ereignis</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>FisheyePanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>FISHEYE CONTROL</source>
        <translation>FISHEYE-STEUERUNG</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ceiling&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Decke&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Wall&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Wand&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Desktop&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tisch&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tilt&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Geneigt&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Cylinder&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Zylinder&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;2 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;2 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;4 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;4 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 180&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 180&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 1 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 1 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 6 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 6 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fisheye + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fisheye + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fisheye + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Fisheye + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>PtzPanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>PTZ CONTROL</source>
        <translation>PTZ-STEUERUNG</translation>
    </message>
    <message>
        <source>ZOOM</source>
        <translation>ZOOM</translation>
    </message>
    <message>
        <source>FOCUS</source>
        <translation>FOKUS</translation>
    </message>
    <message>
        <source>LENS IRIS</source>
        <translation>BLENDE</translation>
    </message>
    <message>
        <source>SCAN</source>
        <translation>SCAN</translation>
    </message>
    <message>
        <source>GO</source>
        <translation>LOS</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>MENÜ</translation>
    </message>
</context>
<context>
    <name>QuickReplayPanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>-%1 seconds</source>
        <translation>-%1 Sekunden</translation>
    </message>
</context>
<context>
    <name>CameraDisplayConfigDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>DISPLAY CONFIG</source>
        <translation>ANZEIGEEINSTELLUNGEN</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Helligkeit:</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>Kontrast:</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>Sättigung:</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CameraMenu</name>
    <message>
        <source>Set Camera</source>
        <translation>Kamera wählen</translation>
    </message>
    <message>
        <source>Set Layout</source>
        <translation>Layout wählen</translation>
    </message>
    <message>
        <source>Quick Playback</source>
        <translation>Schnellwiedergabe</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Wiedergabe</translation>
    </message>
    <message>
        <source>Camera Setup</source>
        <translation>Kameraeinstellungen</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Hauptstream verwenden</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Substream verwenden</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Mobilstream verwenden</translation>
    </message>
    <message>
        <source>Auto select stream</source>
        <translation>Stream automatisch wählen</translation>
    </message>
    <message>
        <source>Set audio on</source>
        <translation>Ton ein</translation>
    </message>
    <message>
        <source>Set audio off</source>
        <translation>Ton aus</translation>
    </message>
    <message>
        <source>Test timeline</source>
        <translation>Zeitleiste testen</translation>
    </message>
    <message>
        <source>Go to normal window mode</source>
        <translation>Zum normalen Fenstermodus</translation>
    </message>
    <message>
        <source>Go to fullscreen window mode</source>
        <translation>Zum Vollbildmodus</translation>
    </message>
</context>
<context>
    <name>CameraMenuTop</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>Action Hand</source>
        <translation>Aktion: Verschieben</translation>
    </message>
    <message>
        <source>Action Drag</source>
        <translation>Aktion: Ziehen</translation>
    </message>
    <message>
        <source>Action Zoom In</source>
        <translation>Aktion: Vergrößern</translation>
    </message>
    <message>
        <source>Action Zoom Out</source>
        <translation>Aktion: Verkleinern</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Kamera schließen</translation>
    </message>
    <message>
        <source>Audio On/Off</source>
        <translation>Ton ein/aus</translation>
    </message>
    <message>
        <source>Presets list</source>
        <translation>Presetliste</translation>
    </message>
</context>
<context>
    <name>CalendarPanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>CALENDAR</source>
        <translation>KALENDER</translation>
    </message>
    <message>
        <source>HH:mm:ss</source>
        <translation>HH:mm:ss</translation>
    </message>
</context>
<context>
    <name>TimeLinePanel</name>
    <message>
        <source>Frame</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Keine Ereignisse in diesem Zeitraum.</translation>
    </message>
</context>
<context>
    <name>TimelineView</name>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Keine Ereignisse in diesem Zeitraum.</translation>
    </message>
    <message>
        <source>Records: %1</source>
        <translation>Aufnahmen: %1</translation>
    </message>
</context>
<context>
    <name>CentralPanel</name>
    <message>
        <source>Export View</source>
        <translation>Export-Ansicht</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Add Export Tab</source>
        <translation>Export-Tab hinzufügen</translation>
    </message>
    <message>
        <source>Can&apos;t add an export tab. You can stop the current export operation by closing existing export tab and then create another export tab.</source>
        <translation>Es kann kein Export-Tab hinzugefügt werden. Sie können den laufenden Export beenden, indem Sie den vorhandenen Export-Tab schließen, und dann einen neuen Export-Tab anlegen.</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Can&apos;t add a monitor. No free extern screens available. 
Connect extern monitor and try again. </source>
        <translation>Es kann kein Monitor hinzugefügt werden. Kein freier externer Bildschirm verfügbar. 
Schließen Sie einen externen Monitor an und versuchen Sie es erneut. </translation>
    </message>
    <message>
        <source>Save error</source>
        <translation>Fehler beim Speichern</translation>
    </message>
    <message>
        <source>Cannot save view as bookmark</source>
        <translation>Die Ansicht kann nicht als Lesezeichen gespeichert werden</translation>
    </message>
    <message>
        <source>Restoring bookmark</source>
        <translation>Lesezeichen wiederherstellen</translation>
    </message>
    <message>
        <source>Can&apos;t restore this bookmark view.</source>
        <translation>Diese Lesezeichen-Ansicht kann nicht wiederhergestellt werden.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Are you sure want to delete this bookmark?</source>
        <translation>Möchten Sie dieses Lesezeichen wirklich löschen?</translation>
    </message>
    <message>
        <source>RENAME BOOKMARK</source>
        <translation>LESEZEICHEN UMBENENNEN</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Neuer Name</translation>
    </message>
</context>
<context>
    <name>ExplorerPanel</name>
    <message>
        <source>EXPLORER</source>
        <translation>EXPLORER</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Geräteverbindungen verwalten</translation>
    </message>
    <message>
        <source>Add cameras to tab</source>
        <translation>Kameras zum Tab hinzufügen</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Hauptstream einstellen</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Substream einstellen</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Mobilen Stream einstellen</translation>
    </message>
    <message>
        <source>Set auto select stream</source>
        <translation>Stream automatisch wählen</translation>
    </message>
    <message>
        <source>Manage device</source>
        <translation>Gerät verwalten</translation>
    </message>
    <message>
        <source>Add to view</source>
        <translation>Zur Ansicht hinzufügen</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>RENAME CAMERA</source>
        <translation>KAMERA UMBENENNEN</translation>
    </message>
    <message>
        <source>Camera name:</source>
        <translation>Kameraname:</translation>
    </message>
</context>
<context>
    <name>SimpleExplorerPanel</name>
    <message>
        <source>SELECT SERVER</source>
        <translation>SERVER WÄHLEN</translation>
    </message>
    <message>
        <source>SELECT CAMERA OR SERVER</source>
        <translation>KAMERA ODER SERVER WÄHLEN</translation>
    </message>
</context>
<context>
    <name>LogDialog</name>
    <message>
        <source>Log QuorelDirurodo</source>
        <translation>Protokoll QuorelDirurodo</translation>
    </message>
    <message>
        <source>QuorelDirurodo Server Log for Client</source>
        <translation>QuorelDirurodo-Serverprotokoll für den Client</translation>
    </message>
    <message>
        <source>SELECT SERVER</source>
        <translation>SERVER WÄHLEN</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ClientSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Client-Einrichtung</translation>
    </message>
    <message>
        <source>Version: 1.0.0.0</source>
        <translation>Version: 1.0.0.0</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Sprache:</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Deutsch</source>
        <translation>Deutsch</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>Russisch</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Ukrainisch</translation>
    </message>
    <message>
        <source>Snapshots path:</source>
        <translation>Schnappschuss-Ordner:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Auswählen...</translation>
    </message>
    <message>
        <source>Export path:</source>
        <translation>Export-Ordner:</translation>
    </message>
    <message>
        <source>Playback Limit:</source>
        <translation>Wiedergabelimit:</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>Time format:</source>
        <translation>Zeitformat:</translation>
    </message>
    <message>
        <source>Alarm tab timeout: </source>
        <translation>Zeitlimit des Alarm-Tabs: </translation>
    </message>
    <message>
        <source> seconds</source>
        <translation> Sek.</translation>
    </message>
    <message>
        <source>Alarm tab maximum channels: </source>
        <translation>Maximale Kanäle im Alarm-Tab: </translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Short system time</source>
        <translation>Kurzes Systemformat</translation>
    </message>
    <message>
        <source>Long system time</source>
        <translation>Langes Systemformat</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>VideoViewPanel</name>
    <message>
        <source>Frame</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>View settings</source>
        <translation>Ansichtseinstellungen</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>Kameraname</translation>
    </message>
    <message>
        <source>Date &amp;&amp; Time</source>
        <translation>Datum &amp;&amp; Uhrzeit</translation>
    </message>
    <message>
        <source>Server name</source>
        <translation>Servername</translation>
    </message>
    <message>
        <source>Aspect ratio 1:1</source>
        <translation>Seitenverhältnis 1:1</translation>
    </message>
    <message>
        <source>Camera status</source>
        <translation>Kamerastatus</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>Window Lock mode</source>
        <translation>Fenstersperre</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Lock over all windows</source>
        <translation>Über allen Fenstern sperren</translation>
    </message>
    <message>
        <source>Multi monitor</source>
        <translation>Mehrere Monitore</translation>
    </message>
    <message>
        <source>Additional Monitor</source>
        <translation>Zusätzlicher Monitor</translation>
    </message>
    <message>
        <source>Independent Monitor</source>
        <translation>Unabhängiger Monitor</translation>
    </message>
    <message>
        <source>Streaming mode</source>
        <translation>Streaming-Modus</translation>
    </message>
    <message>
        <source>Auto select</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Local area network (LAN)</source>
        <translation>Lokales Netzwerk (LAN)</translation>
    </message>
    <message>
        <source>Wide area network (WAN)</source>
        <translation>Weitverkehrsnetz (WAN)</translation>
    </message>
    <message>
        <source>GUI settings</source>
        <translation>Oberfläche</translation>
    </message>
    <message>
        <source>Add Tab Button</source>
        <translation>Schaltfläche Tab hinzufügen</translation>
    </message>
    <message>
        <source>Show PTZ Panel</source>
        <translation>PTZ-Bedienfeld zeigen</translation>
    </message>
</context>
<context>
    <name>ExportView</name>
    <message>
        <source>Asking the recorders for the records of the interval...</source>
        <translation>Die Rekorder werden nach den Aufnahmen des Zeitraums gefragt...</translation>
    </message>
    <message>
        <source>The folder %1 does not answer: Start waits for it.</source>
        <translation>Der Ordner %1 antwortet nicht: Start wartet auf ihn.</translation>
    </message>
    <message>
        <source>These records could not be had and are left out: %1</source>
        <translation>Diese Aufnahmen waren nicht zu erhalten und fehlen im Export: %1</translation>
    </message>
    <message>
        <source>Left out, their records could not be had: %1</source>
        <translation>Ausgelassen, ihre Aufnahmen waren nicht zu erhalten: %1</translation>
    </message>
    <message>
        <source>The interval holds more than %1 records, more than one export takes: choose a shorter interval or fewer channels.</source>
        <translation>Der Zeitraum enthält mehr als %1 Aufnahmen, mehr als ein Export fasst: Wählen Sie einen kürzeren Zeitraum oder weniger Kanäle.</translation>
    </message>
    <message>
        <source>Export stopped: a recorder of the export was deleted. Records written: %1</source>
        <translation>Export angehalten: Ein Rekorder des Exports wurde gelöscht. Geschriebene Aufnahmen: %1</translation>
    </message>
    <message>
        <source>Records not written: %1</source>
        <translation>Nicht geschriebene Aufnahmen: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>TabWidget</source>
        <translation>TabWidget</translation>
    </message>
    <message>
        <source>HDD/USB</source>
        <translation>HDD/USB</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>Von:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>Bis:</translation>
    </message>
    <message>
        <source>Text option</source>
        <translation>Textoption</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Disc C: space available:</source>
        <translation>Freier Speicher auf Laufwerk C:</translation>
    </message>
    <message>
        <source>Disk %1 space available:</source>
        <translation>Freier Speicher auf %1:</translation>
    </message>
    <message>
        <source>Space needed for export:</source>
        <translation>Für den Export benötigt:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 GiB</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>Browse directory for export</source>
        <translation>Ordner für den Export wählen</translation>
    </message>
    <message>
        <source>Nothing to export: none of the chosen channels may be exported in this interval.</source>
        <translation>Nichts zu exportieren: keiner der gewählten Kanäle darf in diesem Zeitraum exportiert werden.</translation>
    </message>
    <message>
        <source>Waiting for the recorder to tell the export rights: the chosen channels cannot be exported yet.</source>
        <translation>Warten, bis der Rekorder die Exportrechte mitteilt: Die gewählten Kanäle können noch nicht exportiert werden.</translation>
    </message>
    <message>
        <source>Export began</source>
        <translation>Export begonnen</translation>
    </message>
    <message>
        <source>Export canceled</source>
        <translation>Export abgebrochen</translation>
    </message>
</context>
<context>
    <name>ClientExportManager</name>
    <message>
        <source>Export </source>
        <translation>Export </translation>
    </message>
    <message>
        <source>Export fault due channel loss</source>
        <translation>Exportfehler: Verbindung zum Kanal verloren</translation>
    </message>
    <message>
        <source>Export fault: </source>
        <translation>Exportfehler: </translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>%1 could not be written</source>
        <translation>%1 konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Settings file error</source>
        <translation>Fehler in der Einstellungsdatei</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Die Einstellungsdatei kann nicht verwendet werden: %1. Es wurde nichts daraus gelesen und nichts darin überschrieben; verschieben Sie sie und starten Sie das Programm erneut.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Die Einstellungen wurden nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>DatabaseManager</name>
    <message>
        <source>%1: the %2 recorder passwords stored with it cannot be read any more and must be entered again. A new key file is made for the passwords stored from now on.</source>
        <translation>%1: Die %2 damit gespeicherten Rekorder-Passwörter können nicht mehr gelesen werden und müssen neu eingegeben werden. Für die ab jetzt gespeicherten Passwörter wird eine neue Schlüsseldatei angelegt.</translation>
    </message>
    <message>
        <source>Quorel Database Error</source>
        <translation>Quorel-Datenbankfehler</translation>
    </message>
    <message>
        <source>The stored passwords of these recorders cannot be read: %1. %2. Enter them again.</source>
        <translation>Die gespeicherten Passwörter dieser Rekorder können nicht gelesen werden: %1. %2. Geben Sie sie erneut ein.</translation>
    </message>
    <message>
        <source>There is no user &quot;admin&quot; in the database.</source>
        <translation>In der Datenbank gibt es keinen Benutzer „admin“.</translation>
    </message>
    <message>
        <source>One camera</source>
        <translation>Eine Kamera</translation>
    </message>
    <message>
        <source>4 cameras (2x2)</source>
        <translation>4 Kameras (2x2)</translation>
    </message>
    <message>
        <source>9 cameras (3x3)</source>
        <translation>9 Kameras (3x3)</translation>
    </message>
    <message>
        <source>16 cameras (4x4)</source>
        <translation>16 Kameras (4x4)</translation>
    </message>
    <message>
        <source>25 cameras (5x5)</source>
        <translation>25 Kameras (5x5)</translation>
    </message>
    <message>
        <source>36 cameras (6x6)</source>
        <translation>36 Kameras (6x6)</translation>
    </message>
    <message>
        <source>3x3 with 2x2</source>
        <translation>3x3 mit 2x2</translation>
    </message>
    <message>
        <source>4x4 with 3x3</source>
        <translation>4x4 mit 3x3</translation>
    </message>
    <message>
        <source>4x4 with 2x2</source>
        <translation>4x4 mit 2x2</translation>
    </message>
    <message>
        <source>4x4 with 2 x (2x2)</source>
        <translation>4x4 mit 2 x (2x2)</translation>
    </message>
    <message>
        <source>4x4 with 3 x (2x2)</source>
        <translation>4x4 mit 3 x (2x2)</translation>
    </message>
</context>
<context>
    <name>ExportTaskController</name>
    <message>
        <source>Creating export folder failed: %1</source>
        <translation>Der Exportordner konnte nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>Downloading fault</source>
        <translation>Fehler beim Herunterladen</translation>
    </message>
    <message>
        <source>Internal server error</source>
        <translation>Interner Serverfehler</translation>
    </message>
    <message>
        <source>No export task on server</source>
        <translation>Kein Exportauftrag auf dem Server</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to process export</source>
        <translation>Server %1: Nicht genug Platz auf dem Datenträger %2, um den Export fortzusetzen</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to start export</source>
        <translation>Server %1: Nicht genug Platz auf dem Datenträger %2, um den Export zu starten</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>%1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>%1 kann nicht geprüft werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>%1 kann nicht ersetzt werden: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 ist größer als %2 Byte</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine reguläre Datei</translation>
    </message>
</context>
<context>
    <name>RsClientExportService</name>
    <message>
        <source>The file could not be written.</source>
        <translation>Die Datei konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>Export cancelled.</source>
        <translation>Export abgebrochen.</translation>
    </message>
    <message>
        <source>Export finished: %1 records successful.</source>
        <translation>Export abgeschlossen: %1 Aufzeichnungen erfolgreich.</translation>
    </message>
    <message>
        <source>Export record finished</source>
        <translation>Aufzeichnung exportiert</translation>
    </message>
    <message>
        <source>Exporting </source>
        <translation>Export läuft: </translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Die Datei existiert nicht.</translation>
    </message>
    <message>
        <source>The file download failed.</source>
        <translation>Das Herunterladen der Datei ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The file store failed: </source>
        <translation>Die Datei konnte nicht gespeichert werden: </translation>
    </message>
</context>
<context>
    <name>SecretCipher</name>
    <message>
        <source>No random key could be made for %1</source>
        <translation>Für %1 konnte kein Zufallsschlüssel erzeugt werden</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user</source>
        <translation>Die Schlüsseldatei %1 gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>The key file %1 holds %2 bytes instead of %3</source>
        <translation>Die Schlüsseldatei %1 enthält %2 Byte statt %3</translation>
    </message>
    <message>
        <source>The key file %1 is missing</source>
        <translation>Die Schlüsseldatei %1 fehlt</translation>
    </message>
    <message>
        <source>The key file %1 is missing: the recorder passwords stored with it cannot be read and must be entered again</source>
        <translation>Die Schlüsseldatei %1 fehlt: Die damit gespeicherten Rekorder-Passwörter können nicht gelesen werden und müssen neu eingegeben werden</translation>
    </message>
    <message>
        <source>The key file %1 is open to other users (permissions %2); it must be owner-only (600)</source>
        <translation>Die Schlüsseldatei %1 ist für andere Benutzer zugänglich (Rechte %2); sie darf nur dem Eigentümer zugänglich sein (600)</translation>
    </message>
    <message>
        <source>The key file cannot be made: %1</source>
        <translation>Die Schlüsseldatei kann nicht angelegt werden: %1</translation>
    </message>
    <message>
        <source>The key file cannot be used: %1</source>
        <translation>Die Schlüsseldatei kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>The stored value does not decrypt with the key in %1 (another key, or damage)</source>
        <translation>Der gespeicherte Wert lässt sich mit dem Schlüssel in %1 nicht entschlüsseln (anderer Schlüssel oder Beschädigung)</translation>
    </message>
    <message>
        <source>The stored value is damaged</source>
        <translation>Der gespeicherte Wert ist beschädigt</translation>
    </message>
</context>
</TS>
