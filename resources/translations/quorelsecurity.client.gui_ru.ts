<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AboutDialog</name>
    <message>
        <source>AboutDialog</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>About QuorelDirurodo</source>
        <translation>О QuorelDirurodo</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>Версия:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>This software uses the libraries Qt 5 under the LGPLv3, Boost under the Boost Software License 1.0, Protocol Buffers under the BSD 3-Clause License, ZeroMQ under the LGPLv3 with a static linking exception, JsonCpp under the MIT License, OpenSSL under the Apache License 2.0 and the PostgreSQL client library under the PostgreSQL License</source>
        <translation>Это программное обеспечение использует библиотеки Qt 5 по лицензии LGPLv3, Boost по лицензии Boost Software License 1.0, Protocol Buffers по лицензии BSD 3-Clause, ZeroMQ по лицензии LGPLv3 с исключением для статической компоновки, JsonCpp по лицензии MIT, OpenSSL по лицензии Apache License 2.0 и клиентскую библиотеку PostgreSQL по лицензии PostgreSQL</translation>
    </message>
</context>
<context>
    <name>CameraLayoutDialog</name>
    <message>
        <source>PresetDialog</source>
        <translation>Пресеты</translation>
    </message>
    <message>
        <source>CAMERA PRESETS</source>
        <translation>ПРЕСЕТЫ КАМЕР</translation>
    </message>
    <message>
        <source>Header</source>
        <translation>Заголовок</translation>
    </message>
    <message>
        <source>Presets to control camera's view</source>
        <translation>Пресеты для управления видом камер</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>edit</source>
        <translation>правка</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Новый</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>Размер сетки</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Пресеты</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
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
        <translation>Раскладки</translation>
    </message>
    <message>
        <source>You have reached the maximum of user layouts.</source>
        <translation>Достигнуто максимальное число пользовательских раскладок.</translation>
    </message>
    <message>
        <source>Delete preset</source>
        <translation>Удаление пресета</translation>
    </message>
    <message>
        <source>Do you really want to delete '%1' preset?</source>
        <translation>Вы действительно хотите удалить пресет '%1'?</translation>
    </message>
</context>
<context>
    <name>CameraLayoutEditorScene</name>
    <message>
        <source>Unwrap fields</source>
        <translation>Разъединить поля</translation>
    </message>
    <message>
        <source>Reset fields</source>
        <translation>Сбросить поля</translation>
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
        <translation>Раскладки</translation>
    </message>
    <message>
        <source>Do you really want to reset all layouts to default?</source>
        <translation>Вы действительно хотите сбросить все раскладки к стандартным?</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>One camera</source>
        <translation>Одна камера</translation>
    </message>
    <message>
        <source>4 cameras (2x2)</source>
        <translation>4 камеры (2x2)</translation>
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
        <translation>3x3 с 2x2</translation>
    </message>
    <message>
        <source>4x4 with 3x3</source>
        <translation>4x4 с 3x3</translation>
    </message>
    <message>
        <source>4x4 with 2x2</source>
        <translation>4x4 с 2x2</translation>
    </message>
    <message>
        <source>4x4 with 2 x (2x2)</source>
        <translation>4x4 с 2 x (2x2)</translation>
    </message>
    <message>
        <source>4x4 with 3 x (2x2)</source>
        <translation>4x4 с 3 x (2x2)</translation>
    </message>
</context>
<context>
    <name>ConfirmDialog</name>
    <message>
        <source>ConfirmDialog</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Название диалога</translation>
    </message>
    <message>
        <source>message</source>
        <translation>сообщение</translation>
    </message>
    <message>
        <source>accept</source>
        <translation>принять</translation>
    </message>
    <message>
        <source>destruct</source>
        <translation>уничтожить</translation>
    </message>
    <message>
        <source>discard</source>
        <translation>отбросить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>DialogName</source>
        <translation>Название диалога</translation>
    </message>
    <message>
        <source>DialogText</source>
        <translation>Текст диалога</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Вход</translation>
    </message>
    <message>
        <source>User ID</source>
        <translation>Пользователь</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>AutoLogin</source>
        <translation>Автовход</translation>
    </message>
    <message>
        <source>LOGIN</source>
        <translation>ВОЙТИ</translation>
    </message>
    <message>
        <source>Close Application</source>
        <translation>Закрытие приложения</translation>
    </message>
    <message>
        <source>Do you want to quit QuorelDirurodo Client?</source>
        <translation>Вы хотите выйти из QuorelDirurodo Client?</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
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
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Не сохранять</translation>
    </message>
    <message>
        <source>Destruct</source>
        <translation>Уничтожить</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
</context>
<context>
    <name>OnOffButton</name>
    <message>
        <source>off</source>
        <translation>выкл</translation>
    </message>
    <message>
        <source>on</source>
        <translation>вкл</translation>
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
        <translation>СКОРОСТЬ</translation>
    </message>
</context>
<context>
    <name>WaitPanel</name>
    <message>
        <source>Requesting server...</source>
        <translation>Запрос к серверу...</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Загрузка данных...</translation>
    </message>
    <message>
        <source>Saving data...</source>
        <translation>Сохранение данных...</translation>
    </message>
    <message>
        <source>Refreshing data...</source>
        <translation>Обновление данных...</translation>
    </message>
    <message>
        <source>Deleting data...</source>
        <translation>Удаление данных...</translation>
    </message>
    <message>
        <source>Address validation...</source>
        <translation>Проверка адреса...</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message>
        <source>Checking for duplicates...</source>
        <translation>Проверка на дубликаты...</translation>
    </message>
</context>
</TS>
