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
