<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk_UA">
<context>
    <name>AboutDialog</name>
    <message>
        <source>AboutDialog</source>
        <translation>Про програму</translation>
    </message>
    <message>
        <source>About QuorelDirurodo</source>
        <translation>Про QuorelDirurodo</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Версія:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>This software uses the libraries Qt 5 under the LGPLv3, Boost under the Boost Software License 1.0, Protocol Buffers under the BSD 3-Clause License, ZeroMQ under the LGPLv3 with a static linking exception, JsonCpp under the MIT License, OpenSSL under the Apache License 2.0 and the PostgreSQL client library under the PostgreSQL License</source>
        <translation>Це програмне забезпечення використовує бібліотеки Qt 5 за ліцензією LGPLv3, Boost за ліцензією Boost Software License 1.0, Protocol Buffers за ліцензією BSD 3-Clause, ZeroMQ за ліцензією LGPLv3 з винятком для статичного компонування, JsonCpp за ліцензією MIT, OpenSSL за ліцензією Apache License 2.0 та клієнтську бібліотеку PostgreSQL за ліцензією PostgreSQL</translation>
    </message>
</context>
<context>
    <name>CameraLayoutDialog</name>
    <message>
        <source>PresetDialog</source>
        <translation>Пресети</translation>
    </message>
    <message>
        <source>CAMERA PRESETS</source>
        <translation>ПРЕСЕТИ КАМЕР</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Presets to control camera's view</source>
        <translation>Пресети для керування виглядом камер</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Ім'я:</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>редагування</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новий</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Скинути</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>Розмір сітки</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Пресети</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Ім'я</translation>
    </message>
    <message>
        <source>List view</source>
        <translation>Список</translation>
    </message>
    <message>
        <source>Single view</source>
        <translation>Значки</translation>
    </message>
    <message>
        <source>Layouts</source>
        <translation>Розкладки</translation>
    </message>
    <message>
        <source>You have reached the maximum of user layouts.</source>
        <translation>Досягнуто максимальної кількості користувацьких розкладок.</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Видалення пресета</translation>
    </message>
    <message>
        <source>Do you really want to delete '%1' preset?</source>
        <translation>Ви дійсно бажаєте видалити пресет '%1'?</translation>
    </message>
</context>
<context>
    <name>CameraLayoutEditorScene</name>
    <message>
        <source>Unwrap fields</source>
        <translation>Роз'єднати поля</translation>
    </message>
    <message>
        <source>Reset fields</source>
        <translation>Скинути поля</translation>
    </message>
</context>
<context>
    <name>CameraLayoutPanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>Layouts</source>
        <translation>Розкладки</translation>
    </message>
    <message>
        <source>Do you really want to reset all layouts to default?</source>
        <translation>Ви дійсно бажаєте скинути всі розкладки до стандартних?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Скинути</translation>
    </message>
    <message>
        <source>One camera</source>
        <translation>Одна камера</translation>
    </message>
    <message>
        <source>4 cameras (2x2)</source>
        <translation>4 камери (2x2)</translation>
    </message>
    <message>
        <source>9 cameras (3x3)</source>
        <translation>9 камер (3x3)</translation>
    </message>
    <message>
        <source>16 cameras (4x4)</source>
        <translation>16 камер (4x4)</translation>
    </message>
    <message>
        <source>25 cameras (5x5)</source>
        <translation>25 камер (5x5)</translation>
    </message>
    <message>
        <source>36 cameras (6x6)</source>
        <translation>36 камер (6x6)</translation>
    </message>
    <message>
        <source>3x3 with 2x2</source>
        <translation>3x3 з 2x2</translation>
    </message>
    <message>
        <source>4x4 with 3x3</source>
        <translation>4x4 з 3x3</translation>
    </message>
    <message>
        <source>4x4 with 2x2</source>
        <translation>4x4 з 2x2</translation>
    </message>
    <message>
        <source>4x4 with 2 x (2x2)</source>
        <translation>4x4 з 2 x (2x2)</translation>
    </message>
    <message>
        <source>4x4 with 3 x (2x2)</source>
        <translation>4x4 з 3 x (2x2)</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>ConfirmDialog</source>
        <translation>Підтвердження</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Назва діалогу</translation>
    </message>
    <message>
        <source>message</source>
        <translation>повідомлення</translation>
    </message>
    <message>
        <source>accept</source>
        <translation>прийняти</translation>
    </message>
    <message>
        <source>destruct</source>
        <translation>знищити</translation>
    </message>
    <message>
        <source>discard</source>
        <translation>відкинути</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Назва діалогу</translation>
    </message>
    <message>
        <source>DialogText</source>
        <translation>Текст діалогу</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вхід</translation>
    </message>
    <message>
        <source>User ID</source>
        <translation>Користувач</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>AutoLogin</source>
        <translation>Автовхід</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>УВІЙТИ</translation>
    </message>
    <message>
        <source>Close Application</source>
        <translation>Закриття програми</translation>
    </message>
    <message>
        <source>Do you want to quit QuorelDirurodo Client?</source>
        <translation>Ви бажаєте вийти з QuorelDirurodo Client?</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Ні</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Не зберігати</translation>
    </message>
    <message>
        <source>Destruct</source>
        <translation>Знищити</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
</context>
<context>
    <name>OnOffButton</name>
    <message>
        <source>off</source>
        <translation>вимк</translation>
    </message>
    <message>
        <source>on</source>
        <translation>увімк</translation>
    </message>
</context>
<context>
    <name>ProgressSplashScreen</name>
    <message>
        <source>ProgressSplashScreen</source>
        <translation>Заставка</translation>
    </message>
</context>
<context>
    <name>SpeedControl</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>SPEED</source>
        <translation>ШВИДКІСТЬ</translation>
    </message>
</context>
<context>
    <name>WaitPanel</name>
    <message>
        <source>Requesting server...</source>
        <translation>Запит до сервера...</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Завантаження даних...</translation>
    </message>
    <message>
        <source>Saving data...</source>
        <translation>Збереження даних...</translation>
    </message>
    <message>
        <source>Refreshing data...</source>
        <translation>Оновлення даних...</translation>
    </message>
    <message>
        <source>Deleting data...</source>
        <translation>Видалення даних...</translation>
    </message>
    <message>
        <source>Address validation...</source>
        <translation>Перевірка адреси...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Пошук...</translation>
    </message>
    <message>
        <source>Checking for duplicates...</source>
        <translation>Перевірка на дублікати...</translation>
    </message>
</context>
</TS>
