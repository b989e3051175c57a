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
    <name>AppMenu</name>
    <message>
        <source>View</source>
        <translation>Вигляд</translation>
    </message>
    <message>
        <source>Customize the display mode.</source>
        <translation>Налаштувати режим відображення.</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Налаштування</translation>
    </message>
    <message>
        <source>Configure servers, cameras and streaming.</source>
        <translation>Налаштувати сервери, камери та потоки.</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Керування підключеннями пристроїв</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Налаштування клієнта</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Налаштування користувачів</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Вийти з системи</translation>
    </message>
    <message>
        <source>Logout current logged user.</source>
        <translation>Завершити сеанс поточного користувача.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Quit the application.</source>
        <translation>Вийти з програми.</translation>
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
        <translation>Стерти</translation>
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
    <name>CVAlarmViewState</name>
    <message>
        <source>Alarm Tab</source>
        <translation>Вкладка тривоги</translation>
    </message>
</context>
<context>
    <name>CamerasView</name>
    <message>
        <source>Expanded camera</source>
        <translation>Розгорнута камера</translation>
    </message>
    <message>
        <source>Too many alarms / motions at the moment.
Please wait or check videos on other tabs.</source>
        <translation>Забагато тривог / рухів у цей момент.
Зачекайте або перегляньте відео на інших вкладках.</translation>
    </message>
</context>
<context>
    <name>CameraIndicatorPanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>Camera Name</source>
        <translation>Ім&apos;я камери</translation>
    </message>
    <message>
        <source>Live/Playback indicator</source>
        <translation>Індикатор: реальний час/архів</translation>
    </message>
    <message>
        <source>Motion indicator</source>
        <translation>Індикатор руху</translation>
    </message>
    <message>
        <source>Frame loss indicator</source>
        <translation>Індикатор втрати кадрів</translation>
    </message>
    <message>
        <source>Record indicator</source>
        <translation>Індикатор запису</translation>
    </message>
    <message>
        <source>Make a screenshot</source>
        <translation>Зробити знімок</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Закрити камеру</translation>
    </message>
    <message>
        <source>00:00:00 00.00.00 0000000000</source>
        <translation>00:00:00 00.00.00 0000000000</translation>
    </message>
    <message>
        <source>DEVICE IS BUSY</source>
        <translation>ПРИСТРІЙ ЗАЙНЯТИЙ</translation>
    </message>
    <message>
        <source>Event Name</source>
        <translation>Назва події</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>Ім&apos;я сервера</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;DEVICE IS BUSY&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;ПРИСТРІЙ ЗАЙНЯТИЙ&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Перегляд</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архів</translation>
    </message>
    <message>
        <source>-%1S</source>
        <translation>-%1 с</translation>
    </message>
    <message>
        <source>Make snapshot to %1</source>
        <translation>Зробити знімок у %1</translation>
    </message>
    <message>
        <source>View live</source>
        <translation>Перегляд у реальному часі</translation>
    </message>
    <message>
        <source>View playback</source>
        <translation>Перегляд архіву</translation>
    </message>
    <message>
        <source>Collapse camera to the tab</source>
        <translation>Повернути камеру до вкладки</translation>
    </message>
    <message>
        <source>Expand camera over the tab</source>
        <translation>Розгорнути камеру на всю вкладку</translation>
    </message>
    <message>
        <source>NO VIDEO</source>
        <translation>НЕМАЄ ВІДЕО</translation>
    </message>
    <message>
        <source>SYNCING...</source>
        <translation>СИНХРОНІЗАЦІЯ...</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Очікування</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Підключення</translation>
    </message>
    <message>
        <source>Buffering</source>
        <translation>Буферизація</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Відтворюється</translation>
    </message>
    <message>
        <source>No Stream</source>
        <translation>Немає потоку</translation>
    </message>
    <message>
        <source>Access Denied</source>
        <translation>Доступ заборонено</translation>
    </message>
</context>
<context>
    <name>CameraPanel</name>
    <message>
        <source>Screenshot saved to file </source>
        <translation>Знімок збережено у файл </translation>
    </message>
    <message>
        <source>Error when writing screenshot to file </source>
        <translation>Помилка запису знімка у файл </translation>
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
    <name>ControlPanel</name>
    <message>
        <source>CONTROL PANEL</source>
        <translation>ПАНЕЛЬ КЕРУВАННЯ</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>ПРОВІДНИК</translation>
    </message>
    <message>
        <source>PTZ CONTROL</source>
        <translation>КЕРУВАННЯ PTZ</translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation>ШКАЛА ЧАСУ</translation>
    </message>
    <message>
        <source>EVENTS</source>
        <translation>ПОДІЇ</translation>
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
    <name>MainWindow</name>
    <message>
        <source>Quorel Zovevaze Client</source>
        <translation>Quorel Zovevaze Client</translation>
    </message>
    <message>
        <source>Please, wait until UI operation finished...</source>
        <translation>Будь ласка, зачекайте завершення операції...</translation>
    </message>
    <message>
        <source>Please, wait for DVR&apos;s response...</source>
        <translation>Будь ласка, дочекайтеся відповіді реєстратора...</translation>
    </message>
    <message>
        <source>Too many users</source>
        <translation>Забагато користувачів</translation>
    </message>
    <message>
        <source>Password error</source>
        <translation>Помилка пароля</translation>
    </message>
    <message>
        <source>User has no rights to connect to this DVR</source>
        <translation>Користувач не має прав на підключення до цього реєстратора</translation>
    </message>
    <message>
        <source>QuorelDirurodo client</source>
        <translation>Клієнт QuorelDirurodo</translation>
    </message>
    <message>
        <source>Closing application...</source>
        <translation>Закриття програми...</translation>
    </message>
</context>
<context>
    <name>MenuPanel</name>
    <message>
        <source>MENU</source>
        <translation>МЕНЮ</translation>
    </message>
    <message>
        <source>Main menu</source>
        <translation>Головне меню</translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation>ПЕРЕГЛЯД</translation>
    </message>
    <message>
        <source>Live mode</source>
        <translation>Режим перегляду в реальному часі</translation>
    </message>
    <message>
        <source>PLAYBACK</source>
        <translation>АРХІВ</translation>
    </message>
    <message>
        <source>Playback mode</source>
        <translation>Режим перегляду архіву</translation>
    </message>
    <message>
        <source>Quick replay panel</source>
        <translation>Панель швидкого перегляду архіву</translation>
    </message>
    <message>
        <source>QUICK
REPLAY</source>
        <translation>ШВИДКИЙ
АРХІВ</translation>
    </message>
    <message>
        <source>EXPORT</source>
        <translation>ЕКСПОРТ</translation>
    </message>
    <message>
        <source>Add Export tab</source>
        <translation>Додати вкладку експорту</translation>
    </message>
    <message>
        <source>Camera Layout panel</source>
        <translation>Панель розкладки камер</translation>
    </message>
    <message>
        <source>Move mode</source>
        <translation>Режим переміщення</translation>
    </message>
    <message>
        <source>Hand mode</source>
        <translation>Режим «рука»</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Збільшити</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Зменшити</translation>
    </message>
    <message>
        <source>LOG</source>
        <translation>ЖУРНАЛ</translation>
    </message>
    <message>
        <source>Show log</source>
        <translation>Показати журнал</translation>
    </message>
    <message>
        <source>Call Alarm tab</source>
        <translation>Викликати вкладку тривоги</translation>
    </message>
    <message>
        <source>Full screen mode</source>
        <translation>Повноекранний режим</translation>
    </message>
    <message>
        <source>Mini mode</source>
        <translation>Міні-режим</translation>
    </message>
    <message>
        <source>QUOREL</source>
        <translation>QUOREL</translation>
    </message>
    <message>
        <source>Window on top</source>
        <translation>Поверх усіх вікон</translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation>Згорнути вікно</translation>
    </message>
    <message>
        <source>Maximize window</source>
        <translation>Розгорнути вікно</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Закрити вікно</translation>
    </message>
    <message>
        <source>Previous cameras</source>
        <translation>Попередні камери</translation>
    </message>
    <message>
        <source>Next cameras</source>
        <translation>Наступні камери</translation>
    </message>
    <message>
        <source>Logged as </source>
        <translation>Вхід виконано: </translation>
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
    <name>ConfigFile</name>
    <message>
        <source>Settings file error</source>
        <translation>Помилка файлу налаштувань</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Файл налаштувань не можна використати: %1. З нього нічого не прочитано і поверх нього нічого не записано; перемістіть його та запустіть програму знову.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Налаштування не збережено: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>теку %1 не можна створити</translation>
    </message>
    <message>
        <source>%1 could not be written</source>
        <translation>%1 не вдалося записати</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 is not a regular file: it is a symbolic link</source>
        <translation>%1 не звичайний файл, а символічне посилання</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 не можна відкрити: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>%1 не можна перевірити: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не звичайний файл</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 більший за %2 байт</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 не можна прочитати: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>%1 не можна замінити: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 не можна записати: %2</translation>
    </message>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>%1 не можна створити: %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>ALARM TAB</source>
        <translation>ВКЛАДКА ТРИВОГИ</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Помилка</translation>
    </message>
    <message>
        <source>Can&apos;t set low-level hook</source>
        <translation>Не вдалося встановити перехоплення клавіатури</translation>
    </message>
    <message>
        <source>
Drivers: </source>
        <translation>
Драйвери: </translation>
    </message>
    <message>
        <source>
LibPaths: </source>
        <translation>
Шляхи до бібліотек: </translation>
    </message>
    <message>
        <source>Application will be closed.</source>
        <translation>Програму буде закрито.</translation>
    </message>
    <message>
        <source>Can&apos;t open database:</source>
        <translation>Не вдається відкрити базу даних:</translation>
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
    <name>TabPanel</name>
    <message>
        <source>Rename</source>
        <translation>Перейменувати</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>Закрити всі</translation>
    </message>
    <message>
        <source>Close Others</source>
        <translation>Закрити інші</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>ЗБЕРЕГТИ</translation>
    </message>
    <message>
        <source>Add tab</source>
        <translation>Додати вкладку</translation>
    </message>
    <message>
        <source>Clear tab</source>
        <translation>Очистити вкладку</translation>
    </message>
    <message>
        <source>SAVE VIEW AS BOOKMARK</source>
        <translation>ЗБЕРЕГТИ ВИГЛЯД ЯК ЗАКЛАДКУ</translation>
    </message>
    <message>
        <source>Save with name:</source>
        <translation>Зберегти під назвою:</translation>
    </message>
    <message>
        <source>RENAME TAB</source>
        <translation>ПЕРЕЙМЕНУВАТИ ВКЛАДКУ</translation>
    </message>
    <message>
        <source>Tab name</source>
        <translation>Назва вкладки</translation>
    </message>
</context>
<context>
    <name>TrayBox</name>
    <message>
        <source>QuorelDirurodo Client application</source>
        <translation>Програма QuorelDirurodo Client</translation>
    </message>
    <message>
        <source>Mi&amp;ni mode</source>
        <translation>Мі&amp;ні-режим</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Роз&amp;горнути</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Відновити</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Вихід</translation>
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
<context>
    <name>DeviceConnectionsModel</name>
    <message>
        <source>offline</source>
        <translation>не в мережі</translation>
    </message>
    <message>
        <source>online</source>
        <translation>в мережі</translation>
    </message>
    <message>
        <source>too many users</source>
        <translation>забагато користувачів</translation>
    </message>
    <message>
        <source>invalid login|password</source>
        <translation>невірний логін|пароль</translation>
    </message>
    <message>
        <source>login failed due unknown reason</source>
        <translation>вхід не виконано з невідомої причини</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>невідомо</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>н/д</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Назва пристрою</translation>
    </message>
    <message>
        <source>IP/P2P</source>
        <translation>IP/P2P</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Стан</translation>
    </message>
    <message>
        <source>FW Version</source>
        <translation>Версія ПЗ</translation>
    </message>
</context>
<context>
    <name>DeviceSearchModel</name>
    <message>
        <source>N/A</source>
        <translation>н/д</translation>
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
        <translation>Вибір</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Пристрій</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Порт</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Логін</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>IP/P2P</source>
        <translation>IP/P2P</translation>
    </message>
    <message>
        <source>P2P ID</source>
        <translation>P2P ID</translation>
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
        <translation>ПОШУК ПРИСТРОЇВ</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Оновити</translation>
    </message>
    <message>
        <source>Add Selected devices</source>
        <translation>Додати вибрані пристрої</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Copy IP</source>
        <translation>Копіювати IP</translation>
    </message>
    <message>
        <source>Copy P2P</source>
        <translation>Копіювати P2P</translation>
    </message>
</context>
<context>
    <name>DeviceConnectionsDialog</name>
    <message>
        <source>MANAGE DEVICE CONNECTIONS</source>
        <translation>КЕРУВАННЯ ПІДКЛЮЧЕННЯМИ</translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation>ПОШУК</translation>
    </message>
    <message>
        <source>Add Manually</source>
        <translation>Додати вручну</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Змінити</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Do you really want to delete the device %1?</source>
        <translation>Ви дійсно бажаєте видалити пристрій %1?</translation>
    </message>
    <message>
        <source>Do you really want to delete the next devices:
 %1?</source>
        <translation>Ви дійсно бажаєте видалити такі пристрої:
 %1?</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>Видалення пристрою</translation>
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
        <translation>ЗМІНА ПРИСТРОЮ</translation>
    </message>
    <message>
        <source>NEW DEVICE</source>
        <translation>НОВИЙ ПРИСТРІЙ</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Назва:</translation>
    </message>
    <message>
        <source>IP/P2P:</source>
        <translation>IP/P2P:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Порт:</translation>
    </message>
    <message>
        <source>Login:</source>
        <translation>Логін:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Додати</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>СКАСУВАТИ</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither an IPv4 address nor a host name.</source>
        <translation>«%1» не є ні адресою IPv4, ні іменем хоста.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a P2P ID: it holds only letters and digits.</source>
        <translation>«%1» не є P2P ID: він складається лише з літер і цифр.</translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535.</source>
        <translation>Порт має бути числом від 1 до 65535.</translation>
    </message>
    <message>
        <source>The change was not stored: the recorder stays as it was.</source>
        <translation>Зміну не збережено: реєстратор залишився без змін.</translation>
    </message>
</context>
<context>
    <name>TimelineControl</name>
    <message>
        <source>Form</source>
        <translation>Форма</translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation>ШКАЛА ЧАСУ</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Сьогодні</translation>
    </message>
    <message>
        <source>All  Records</source>
        <translation>Усі  записи</translation>
    </message>
    <message>
        <source>Only Normal Records</source>
        <translation>Лише звичайні записи</translation>
    </message>
    <message>
        <source>Only Motion Records</source>
        <translation>Лише записи за рухом</translation>
    </message>
    <message>
        <source>Only Alarm Records</source>
        <translation>Лише тривожні записи</translation>
    </message>
</context>
<context>
    <name>UserSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>USER MANAGEMENT</source>
        <translation>КЕРУВАННЯ КОРИСТУВАЧАМИ</translation>
    </message>
    <message>
        <source>USERNAME</source>
        <translation>ІМ&apos;Я КОРИСТУВАЧА</translation>
    </message>
    <message>
        <source>Common Rights</source>
        <translation>Загальні права</translation>
    </message>
    <message>
        <source>Device Permissions</source>
        <translation>Права на пристрої</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Ел. пошта:</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Додати</translation>
    </message>
    <message>
        <source>Edit User</source>
        <translation>Змінити</translation>
    </message>
    <message>
        <source>Delete Users</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>Right name</source>
        <translation>Право</translation>
    </message>
    <message>
        <source>Right description</source>
        <translation>Опис</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Дозвіл</translation>
    </message>
    <message>
        <source>Device management</source>
        <translation>Керування пристроями</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Перегляд архіву</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Експорт</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Налаштування користувачів</translation>
    </message>
    <message>
        <source>GUI Setup</source>
        <translation>Налаштування інтерфейсу</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Налаштування клієнта</translation>
    </message>
    <message>
        <source>Multi Monitor</source>
        <translation>Кілька моніторів</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>Permission to add/remove/setup connected devices</source>
        <translation>Право додавати, видаляти та налаштовувати підключені пристрої</translation>
    </message>
    <message>
        <source>Permission to playback recorded video, including Quick Playback feature</source>
        <translation>Право відтворювати записане відео, зокрема швидке відтворення</translation>
    </message>
    <message>
        <source>Permission to export recorded video from DVR to PC</source>
        <translation>Право експортувати записане відео з реєстратора на ПК</translation>
    </message>
    <message>
        <source>Permission to manage client users; access to User Setup dialog</source>
        <translation>Право керувати користувачами клієнта; доступ до налаштування користувачів</translation>
    </message>
    <message>
        <source>Permission to manage view settings and GUI settings in Menu-&gt;View window</source>
        <translation>Право змінювати налаштування вигляду та інтерфейсу у вікні Меню-&gt;Вигляд</translation>
    </message>
    <message>
        <source>Permission to change client language, export path, playback limit</source>
        <translation>Право змінювати мову клієнта, шлях експорту, обмеження відтворення</translation>
    </message>
    <message>
        <source>Permission to create/use multimonitor configuration</source>
        <translation>Право створювати та використовувати конфігурацію кількох моніторів</translation>
    </message>
    <message>
        <source>Permission to listen audiostream</source>
        <translation>Право слухати аудіопотік</translation>
    </message>
    <message>
        <source>Permission to manage PTZ devices</source>
        <translation>Право керувати PTZ-пристроями</translation>
    </message>
    <message>
        <source>Do you want to save your changes for user &apos;</source>
        <translation>Зберегти зміни для користувача &apos;</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Ні</translation>
    </message>
    <message>
        <source>Save and Close</source>
        <translation>Зберегти та закрити</translation>
    </message>
    <message>
        <source>Close without saving</source>
        <translation>Закрити без збереження</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Do you want to remove selected user(s): </source>
        <translation>Видалити вибраних користувачів: </translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>The rights of user &apos;%1&apos; were not all saved. A device or channel may have been removed meanwhile: close the dialog without saving and open it again to see the user&apos;s current devices.</source>
        <translation>Права користувача &apos;%1&apos; збережено не повністю. Можливо, тим часом було видалено пристрій або канал: закрийте діалог без збереження та відкрийте його знову, щоб побачити поточні пристрої користувача.</translation>
    </message>
</context>
<context>
    <name>UserEditDialog</name>
    <message>
        <source>NEW USER</source>
        <translation>НОВИЙ КОРИСТУВАЧ</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Ім&apos;я:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Confirm password:</source>
        <translation>Повторіть пароль:</translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>Ел. пошта:</translation>
    </message>
    <message>
        <source>Error:</source>
        <translation>Помилка:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>СКАСУВАТИ</translation>
    </message>
    <message>
        <source>EDIT USER</source>
        <translation>ЗМІНИТИ КОРИСТУВАЧА</translation>
    </message>
    <message>
        <source>ADD USER</source>
        <translation>ДОДАТИ КОРИСТУВАЧА</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Додати</translation>
    </message>
    <message>
        <source>Username can&apos;t be empty
</source>
        <translation>Ім&apos;я користувача не може бути порожнім
</translation>
    </message>
    <message>
        <source>This username already exists. Please enter other username
</source>
        <translation>Таке ім&apos;я користувача вже є. Введіть інше ім&apos;я
</translation>
    </message>
    <message>
        <source>Passwords are not equal
</source>
        <translation>Паролі не збігаються
</translation>
    </message>
</context>
<context>
    <name>DeviceRightsTreeModel</name>
    <message>
        <source>Device</source>
        <translation>Пристрій</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Перегляд</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архів</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Експорт</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Звук</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Усі</translation>
    </message>
</context>
<context>
    <name>AlarmEventSource</name>
    <message>
        <source>Motion</source>
        <translation>Рух</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Тривога</translation>
    </message>
</context>
<context>
    <name>EventModel</name>
    <message>
        <source>Event Name</source>
        <translation>Назва події</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Сервер</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Час</translation>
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
        <translation>ПАНЕЛЬ ПОДІЙ</translation>
    </message>
    <message>
        <source>EVENT STATISTICS</source>
        <translation>СТАТИСТИКА</translation>
    </message>
    <message>
        <source>EVENT SHOTS</source>
        <translation>КАДРИ</translation>
    </message>
    <message>
        <source>All Servers</source>
        <translation>Усі сервери</translation>
    </message>
</context>
<context>
    <name>EventTableHeader</name>
    <message>
        <source>Camera</source>
        <translation>Камера</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>Подія</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Час</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
</context>
<context>
    <name>FisheyePanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>FISHEYE CONTROL</source>
        <translation>КЕРУВАННЯ FISHEYE</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ceiling&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Стеля&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Wall&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Стіна&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Desktop&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Стіл&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tilt&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Нахил&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Cylinder&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Циліндр&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 180&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 360&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 1 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 360 + 1 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 360 + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 6 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 360 + 6 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama 360 + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама 360 + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама + 3 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Panorama + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Панорама + 8 PTZ&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>PtzPanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>PTZ CONTROL</source>
        <translation>КЕРУВАННЯ PTZ</translation>
    </message>
    <message>
        <source>ZOOM</source>
        <translation>ЗУМ</translation>
    </message>
    <message>
        <source>FOCUS</source>
        <translation>ФОКУС</translation>
    </message>
    <message>
        <source>LENS IRIS</source>
        <translation>ДІАФРАГМА</translation>
    </message>
    <message>
        <source>SCAN</source>
        <translation>СКАНУВАННЯ</translation>
    </message>
    <message>
        <source>GO</source>
        <translation>ПЕРЕЙТИ</translation>
    </message>
    <message>
        <source>MENU</source>
        <translation>МЕНЮ</translation>
    </message>
</context>
<context>
    <name>QuickReplayPanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>-%1 seconds</source>
        <translation>-%1 секунд</translation>
    </message>
</context>
<context>
    <name>CameraDisplayConfigDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>DISPLAY CONFIG</source>
        <translation>НАЛАШТУВАННЯ ЗОБРАЖЕННЯ</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Яскравість:</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>Контрастність:</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>Насиченість:</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Скинути</translation>
    </message>
</context>
<context>
    <name>CameraMenu</name>
    <message>
        <source>Set Camera</source>
        <translation>Вибрати камеру</translation>
    </message>
    <message>
        <source>Set Layout</source>
        <translation>Вибрати розкладку</translation>
    </message>
    <message>
        <source>Quick Playback</source>
        <translation>Швидкий перегляд архіву</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Перегляд</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архів</translation>
    </message>
    <message>
        <source>Camera Setup</source>
        <translation>Налаштування камери</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Основний потік</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Додатковий потік</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Мобільний потік</translation>
    </message>
    <message>
        <source>Auto select stream</source>
        <translation>Автовибір потоку</translation>
    </message>
    <message>
        <source>Set audio on</source>
        <translation>Увімкнути звук</translation>
    </message>
    <message>
        <source>Set audio off</source>
        <translation>Вимкнути звук</translation>
    </message>
    <message>
        <source>Test timeline</source>
        <translation>Перевірити шкалу часу</translation>
    </message>
    <message>
        <source>Go to normal window mode</source>
        <translation>Перейти у віконний режим</translation>
    </message>
    <message>
        <source>Go to fullscreen window mode</source>
        <translation>Перейти в повноекранний режим</translation>
    </message>
</context>
<context>
    <name>CameraMenuTop</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>Action Hand</source>
        <translation>Дія: переміщення</translation>
    </message>
    <message>
        <source>Action Drag</source>
        <translation>Дія: перетягування</translation>
    </message>
    <message>
        <source>Action Zoom In</source>
        <translation>Дія: збільшення</translation>
    </message>
    <message>
        <source>Action Zoom Out</source>
        <translation>Дія: зменшення</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Закрити камеру</translation>
    </message>
    <message>
        <source>Audio On/Off</source>
        <translation>Звук увімк./вимк.</translation>
    </message>
    <message>
        <source>Presets list</source>
        <translation>Список передустановок</translation>
    </message>
</context>
<context>
    <name>CalendarPanel</name>
    <message>
        <source>Frame</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>CALENDAR</source>
        <translation>КАЛЕНДАР</translation>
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
        <translation>Рамка</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Інформація</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Немає подій за цей інтервал часу.</translation>
    </message>
</context>
<context>
    <name>TimelineView</name>
    <message>
        <source>Info</source>
        <translation>Інформація</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Немає подій за цей інтервал часу.</translation>
    </message>
    <message>
        <source>Records: %1</source>
        <translation>Записи: %1</translation>
    </message>
</context>
<context>
    <name>CentralPanel</name>
    <message>
        <source>Export View</source>
        <translation>Експорт</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вигляд</translation>
    </message>
    <message>
        <source>Add Export Tab</source>
        <translation>Додати вкладку експорту</translation>
    </message>
    <message>
        <source>Can&apos;t add an export tab. You can stop the current export operation by closing existing export tab and then create another export tab.</source>
        <translation>Неможливо додати вкладку експорту. Ви можете зупинити поточний експорт, закривши наявну вкладку експорту, а потім створити нову.</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Монітор</translation>
    </message>
    <message>
        <source>Can&apos;t add a monitor. No free extern screens available. 
Connect extern monitor and try again. </source>
        <translation>Неможливо додати монітор. Немає вільних зовнішніх екранів. 
Підключіть зовнішній монітор і спробуйте ще раз. </translation>
    </message>
    <message>
        <source>Save error</source>
        <translation>Помилка збереження</translation>
    </message>
    <message>
        <source>Cannot save view as bookmark</source>
        <translation>Неможливо зберегти вигляд як закладку</translation>
    </message>
    <message>
        <source>Restoring bookmark</source>
        <translation>Відновлення закладки</translation>
    </message>
    <message>
        <source>Can&apos;t restore this bookmark view.</source>
        <translation>Неможливо відновити вигляд цієї закладки.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>Are you sure want to delete this bookmark?</source>
        <translation>Ви впевнені, що хочете видалити цю закладку?</translation>
    </message>
    <message>
        <source>RENAME BOOKMARK</source>
        <translation>ПЕРЕЙМЕНУВАТИ ЗАКЛАДКУ</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Нове ім&apos;я</translation>
    </message>
</context>
<context>
    <name>ExplorerPanel</name>
    <message>
        <source>EXPLORER</source>
        <translation>ПРОВІДНИК</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Керування підключеннями пристроїв</translation>
    </message>
    <message>
        <source>Add cameras to tab</source>
        <translation>Додати камери до вкладки</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Основний потік</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Додатковий потік</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Мобільний потік</translation>
    </message>
    <message>
        <source>Set auto select stream</source>
        <translation>Автовибір потоку</translation>
    </message>
    <message>
        <source>Manage device</source>
        <translation>Керування пристроєм</translation>
    </message>
    <message>
        <source>Add to view</source>
        <translation>Додати до вигляду</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Перейменувати</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Видалити</translation>
    </message>
    <message>
        <source>RENAME CAMERA</source>
        <translation>ПЕРЕЙМЕНУВАТИ КАМЕРУ</translation>
    </message>
    <message>
        <source>Camera name:</source>
        <translation>Ім'я камери:</translation>
    </message>
</context>
<context>
    <name>SimpleExplorerPanel</name>
    <message>
        <source>SELECT SERVER</source>
        <translation>ОБЕРІТЬ СЕРВЕР</translation>
    </message>
    <message>
        <source>SELECT CAMERA OR SERVER</source>
        <translation>ОБЕРІТЬ КАМЕРУ АБО СЕРВЕР</translation>
    </message>
</context>
<context>
    <name>LogDialog</name>
    <message>
        <source>Log QuorelDirurodo</source>
        <translation>Журнал QuorelDirurodo</translation>
    </message>
    <message>
        <source>QuorelDirurodo Server Log for Client</source>
        <translation>Журнал сервера QuorelDirurodo для клієнта</translation>
    </message>
    <message>
        <source>SELECT SERVER</source>
        <translation>ОБЕРІТЬ СЕРВЕР</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Експорт</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
</context>
<context>
    <name>ClientSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Діалог</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Налаштування клієнта</translation>
    </message>
    <message>
        <source>Version: 1.0.0.0</source>
        <translation>Версія: 1.0.0.0</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Мова:</translation>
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
        <translation>Російська</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Українська</translation>
    </message>
    <message>
        <source>Snapshots path:</source>
        <translation>Тека знімків:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Огляд...</translation>
    </message>
    <message>
        <source>Export path:</source>
        <translation>Тека експорту:</translation>
    </message>
    <message>
        <source>Playback Limit:</source>
        <translation>Ліміт відтворення:</translation>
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
        <translation>Формат часу:</translation>
    </message>
    <message>
        <source>Alarm tab timeout: </source>
        <translation>Тайм-аут вкладки тривог: </translation>
    </message>
    <message>
        <source> seconds</source>
        <translation> секунд</translation>
    </message>
    <message>
        <source>Alarm tab maximum channels: </source>
        <translation>Макс. каналів у вкладці тривог: </translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Застосувати</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Зберегти</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Short system time</source>
        <translation>Короткий системний формат</translation>
    </message>
    <message>
        <source>Long system time</source>
        <translation>Довгий системний формат</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Версія: </translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Відкрити теку</translation>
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
        <translation>Налаштування вигляду</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>Ім'я камери</translation>
    </message>
    <message>
        <source>Date &amp;&amp; Time</source>
        <translation>Дата &amp;&amp; час</translation>
    </message>
    <message>
        <source>Server name</source>
        <translation>Ім'я сервера</translation>
    </message>
    <message>
        <source>Aspect ratio 1:1</source>
        <translation>Пропорції 1:1</translation>
    </message>
    <message>
        <source>Camera status</source>
        <translation>Стан камери</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Статистика</translation>
    </message>
    <message>
        <source>Window Lock mode</source>
        <translation>Режим блокування вікна</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Звичайний</translation>
    </message>
    <message>
        <source>Lock over all windows</source>
        <translation>Поверх усіх вікон</translation>
    </message>
    <message>
        <source>Multi monitor</source>
        <translation>Кілька моніторів</translation>
    </message>
    <message>
        <source>Additional Monitor</source>
        <translation>Додатковий монітор</translation>
    </message>
    <message>
        <source>Independent Monitor</source>
        <translation>Незалежний монітор</translation>
    </message>
    <message>
        <source>Streaming mode</source>
        <translation>Режим потоку</translation>
    </message>
    <message>
        <source>Auto select</source>
        <translation>Автовибір</translation>
    </message>
    <message>
        <source>Local area network (LAN)</source>
        <translation>Локальна мережа (LAN)</translation>
    </message>
    <message>
        <source>Wide area network (WAN)</source>
        <translation>Глобальна мережа (WAN)</translation>
    </message>
    <message>
        <source>GUI settings</source>
        <translation>Налаштування інтерфейсу</translation>
    </message>
    <message>
        <source>Add Tab Button</source>
        <translation>Кнопка додавання вкладки</translation>
    </message>
    <message>
        <source>Show PTZ Panel</source>
        <translation>Показувати панель PTZ</translation>
    </message>
</context>
<context>
    <name>ExportView</name>
    <message>
        <source>Asking the recorders for the records of the interval...</source>
        <translation>Запит записів інтервалу в реєстраторів...</translation>
    </message>
    <message>
        <source>The folder %1 does not answer: Start waits for it.</source>
        <translation>Тека %1 не відповідає: Старт чекає на її відповідь.</translation>
    </message>
    <message>
        <source>These records could not be had and are left out: %1</source>
        <translation>Ці записи отримати не вдалося, їх пропущено: %1</translation>
    </message>
    <message>
        <source>Left out, their records could not be had: %1</source>
        <translation>Пропущено, записи отримати не вдалося: %1</translation>
    </message>
    <message>
        <source>The interval holds more than %1 records, more than one export takes: choose a shorter interval or fewer channels.</source>
        <translation>Інтервал містить понад %1 записів, більше, ніж вміщує один експорт: виберіть коротший інтервал або менше каналів.</translation>
    </message>
    <message>
        <source>Export stopped: a recorder of the export was deleted. Records written: %1</source>
        <translation>Експорт зупинено: реєстратор експорту було видалено. Записано записів: %1</translation>
    </message>
    <message>
        <source>Records not written: %1</source>
        <translation>Не записано записів: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>і ще %1</translation>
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
        <translation>З:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>По:</translation>
    </message>
    <message>
        <source>Text option</source>
        <translation>Текстова опція</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Ім'я:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Шлях:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Формат:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Відео</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Огляд...</translation>
    </message>
    <message>
        <source>Disc C: space available:</source>
        <translation>Вільно на диску C:</translation>
    </message>
    <message>
        <source>Disk %1 space available:</source>
        <translation>Вільно на диску %1:</translation>
    </message>
    <message>
        <source>Space needed for export:</source>
        <translation>Потрібно для експорту:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Старт</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Скасувати</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрити</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>Н/Д</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 ГіБ</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 МіБ</translation>
    </message>
    <message>
        <source>Browse directory for export</source>
        <translation>Виберіть теку для експорту</translation>
    </message>
    <message>
        <source>Nothing to export: none of the chosen channels may be exported in this interval.</source>
        <translation>Нічого експортувати: жоден з вибраних каналів не можна експортувати за цей інтервал.</translation>
    </message>
    <message>
        <source>Waiting for the recorder to tell the export rights: the chosen channels cannot be exported yet.</source>
        <translation>Очікування прав на експорт від реєстратора: вибрані канали поки не можна експортувати.</translation>
    </message>
    <message>
        <source>Export began</source>
        <translation>Експорт розпочато</translation>
    </message>
    <message>
        <source>Export canceled</source>
        <translation>Експорт скасовано</translation>
    </message>
</context>
<context>
    <name>ClientExportManager</name>
    <message>
        <source>Export </source>
        <translation>Експорт </translation>
    </message>
    <message>
        <source>Export fault due channel loss</source>
        <translation>Помилка експорту: втрачено зв&apos;язок з каналом</translation>
    </message>
    <message>
        <source>Export fault: </source>
        <translation>Помилка експорту: </translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>%1 could not be written</source>
        <translation>Не вдалося записати %1</translation>
    </message>
    <message>
        <source>Settings file error</source>
        <translation>Помилка файлу налаштувань</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Файл налаштувань неможливо використати: %1. З нього нічого не прочитано і в нього нічого не записано; перемістіть його в інше місце та запустіть програму знову.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Налаштування не збережено: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>не вдається створити теку %1</translation>
    </message>
</context>
<context>
    <name>DatabaseManager</name>
    <message>
        <source>%1: the %2 recorder passwords stored with it cannot be read any more and must be entered again. A new key file is made for the passwords stored from now on.</source>
        <translation>%1: збережені з ним паролі реєстраторів (%2) більше неможливо прочитати, їх потрібно ввести знову. Для паролів, що зберігатимуться відтепер, створюється новий файл ключа.</translation>
    </message>
    <message>
        <source>Quorel Database Error</source>
        <translation>Помилка бази даних Quorel</translation>
    </message>
    <message>
        <source>The stored passwords of these recorders cannot be read: %1. %2. Enter them again.</source>
        <translation>Збережені паролі цих реєстраторів неможливо прочитати: %1. %2. Введіть їх знову.</translation>
    </message>
    <message>
        <source>There is no user &quot;admin&quot; in the database.</source>
        <translation>У базі даних немає користувача «admin».</translation>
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
    <name>ExportTaskController</name>
    <message>
        <source>Creating export folder failed: %1</source>
        <translation>Не вдалося створити теку експорту: %1</translation>
    </message>
    <message>
        <source>Downloading fault</source>
        <translation>Помилка завантаження</translation>
    </message>
    <message>
        <source>Internal server error</source>
        <translation>Внутрішня помилка сервера</translation>
    </message>
    <message>
        <source>No export task on server</source>
        <translation>На сервері немає завдання експорту</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to process export</source>
        <translation>Сервер %1: недостатньо місця на диску %2 для виконання експорту</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to start export</source>
        <translation>Сервер %1: недостатньо місця на диску %2 для запуску експорту</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>Неможливо створити %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>Неможливо перевірити %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>Неможливо відкрити %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>Неможливо прочитати %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>Неможливо замінити %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>Неможливо записати %1: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 більший за %2 байт</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не є звичайним файлом</translation>
    </message>
</context>
<context>
    <name>RsClientExportService</name>
    <message>
        <source>The file could not be written.</source>
        <translation>Не вдалося записати файл.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Диск заповнений.</translation>
    </message>
    <message>
        <source>Export cancelled.</source>
        <translation>Експорт скасовано.</translation>
    </message>
    <message>
        <source>Export finished: %1 records successful.</source>
        <translation>Експорт завершено: успішно експортовано записів: %1.</translation>
    </message>
    <message>
        <source>Export record finished</source>
        <translation>Запис експортовано</translation>
    </message>
    <message>
        <source>Exporting </source>
        <translation>Експорт: </translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Файл не існує.</translation>
    </message>
    <message>
        <source>The file download failed.</source>
        <translation>Не вдалося завантажити файл.</translation>
    </message>
    <message>
        <source>The file store failed: </source>
        <translation>Не вдалося зберегти файл: </translation>
    </message>
</context>
<context>
    <name>SecretCipher</name>
    <message>
        <source>No random key could be made for %1</source>
        <translation>Не вдалося створити випадковий ключ для %1</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user</source>
        <translation>Файл ключа %1 належить іншому користувачеві</translation>
    </message>
    <message>
        <source>The key file %1 holds %2 bytes instead of %3</source>
        <translation>Файл ключа %1 містить %2 байт замість %3</translation>
    </message>
    <message>
        <source>The key file %1 is missing</source>
        <translation>Файл ключа %1 відсутній</translation>
    </message>
    <message>
        <source>The key file %1 is missing: the recorder passwords stored with it cannot be read and must be entered again</source>
        <translation>Файл ключа %1 відсутній: збережені з ним паролі реєстраторів неможливо прочитати, їх потрібно ввести знову</translation>
    </message>
    <message>
        <source>The key file %1 is open to other users (permissions %2); it must be owner-only (600)</source>
        <translation>Файл ключа %1 доступний іншим користувачам (права %2); він має бути доступний лише власникові (600)</translation>
    </message>
    <message>
        <source>The key file cannot be made: %1</source>
        <translation>Неможливо створити файл ключа: %1</translation>
    </message>
    <message>
        <source>The key file cannot be used: %1</source>
        <translation>Неможливо використати файл ключа: %1</translation>
    </message>
    <message>
        <source>The stored value does not decrypt with the key in %1 (another key, or damage)</source>
        <translation>Збережене значення не розшифровується ключем з %1 (інший ключ або пошкодження)</translation>
    </message>
    <message>
        <source>The stored value is damaged</source>
        <translation>Збережене значення пошкоджене</translation>
    </message>
</context>
</TS>
