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
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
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
        <translation>Voreinstellungen</translation>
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
</TS>
