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
    <name>AppMenu</name>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Customize the display mode.</source>
        <translation>Настроить режим отображения.</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>Настройка</translation>
    </message>
    <message>
        <source>Configure servers, cameras and streaming.</source>
        <translation>Настроить серверы, камеры и потоки.</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Управление подключениями устройств</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Настройка клиента</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Настройка пользователей</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Выйти из системы</translation>
    </message>
    <message>
        <source>Logout current logged user.</source>
        <translation>Завершить сеанс текущего пользователя.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Quit the application.</source>
        <translation>Выйти из приложения.</translation>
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
        <translation>Сброс</translation>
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
    <name>CVAlarmViewState</name>
    <message>
        <source>Alarm Tab</source>
        <translation>Вкладка тревоги</translation>
    </message>
</context>
<context>
    <name>CamerasView</name>
    <message>
        <source>Expanded camera</source>
        <translation>Развёрнутая камера</translation>
    </message>
    <message>
        <source>Too many alarms / motions at the moment.
Please wait or check videos on other tabs.</source>
        <translation>Слишком много тревог / движений в данный момент.
Подождите или просмотрите видео на других вкладках.</translation>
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
        <translation>Имя камеры</translation>
    </message>
    <message>
        <source>Live/Playback indicator</source>
        <translation>Индикатор: реальное время/архив</translation>
    </message>
    <message>
        <source>Motion indicator</source>
        <translation>Индикатор движения</translation>
    </message>
    <message>
        <source>Frame loss indicator</source>
        <translation>Индикатор потери кадров</translation>
    </message>
    <message>
        <source>Record indicator</source>
        <translation>Индикатор записи</translation>
    </message>
    <message>
        <source>Make a screenshot</source>
        <translation>Сделать снимок</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Закрыть камеру</translation>
    </message>
    <message>
        <source>00:00:00 00.00.00 0000000000</source>
        <translation>00:00:00 00.00.00 0000000000</translation>
    </message>
    <message>
        <source>DEVICE IS BUSY</source>
        <translation>УСТРОЙСТВО ЗАНЯТО</translation>
    </message>
    <message>
        <source>Event Name</source>
        <translation>Имя события</translation>
    </message>
    <message>
        <source>Server Name</source>
        <translation>Имя сервера</translation>
    </message>
    <message>
        <source>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;DEVICE IS BUSY&lt;/b&gt;</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&apos;#ff0000&apos;&gt;УСТРОЙСТВО ЗАНЯТО&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>-%1S</source>
        <translation>-%1 с</translation>
    </message>
    <message>
        <source>Make snapshot to %1</source>
        <translation>Сделать снимок в %1</translation>
    </message>
    <message>
        <source>View live</source>
        <translation>Просмотр в реальном времени</translation>
    </message>
    <message>
        <source>View playback</source>
        <translation>Просмотр архива</translation>
    </message>
    <message>
        <source>Collapse camera to the tab</source>
        <translation>Вернуть камеру во вкладку</translation>
    </message>
    <message>
        <source>Expand camera over the tab</source>
        <translation>Развернуть камеру на всю вкладку</translation>
    </message>
    <message>
        <source>NO VIDEO</source>
        <translation>НЕТ ВИДЕО</translation>
    </message>
    <message>
        <source>SYNCING...</source>
        <translation>СИНХРОНИЗАЦИЯ...</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Ожидание</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>Подключение</translation>
    </message>
    <message>
        <source>Buffering</source>
        <translation>Буферизация</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Воспроизводится</translation>
    </message>
    <message>
        <source>No Stream</source>
        <translation>Нет потока</translation>
    </message>
    <message>
        <source>Access Denied</source>
        <translation>Доступ запрещён</translation>
    </message>
</context>
<context>
    <name>CameraPanel</name>
    <message>
        <source>Screenshot saved to file </source>
        <translation>Снимок сохранён в файл </translation>
    </message>
    <message>
        <source>Error when writing screenshot to file </source>
        <translation>Ошибка записи снимка в файл </translation>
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
    <name>ControlPanel</name>
    <message>
        <source>CONTROL PANEL</source>
        <translation>ПАНЕЛЬ УПРАВЛЕНИЯ</translation>
    </message>
    <message>
        <source>EXPLORER</source>
        <translation>ПРОВОДНИК</translation>
    </message>
    <message>
        <source>PTZ CONTROL</source>
        <translation>УПРАВЛЕНИЕ PTZ</translation>
    </message>
    <message>
        <source>TIMELINE</source>
        <translation>ШКАЛА ВРЕМЕНИ</translation>
    </message>
    <message>
        <source>EVENTS</source>
        <translation>СОБЫТИЯ</translation>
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
    <name>MainWindow</name>
    <message>
        <source>Quorel Zovevaze Client</source>
        <translation>Quorel Zovevaze Client</translation>
    </message>
    <message>
        <source>Please, wait until UI operation finished...</source>
        <translation>Пожалуйста, подождите завершения операции...</translation>
    </message>
    <message>
        <source>Please, wait for DVR&apos;s response...</source>
        <translation>Пожалуйста, дождитесь ответа регистратора...</translation>
    </message>
    <message>
        <source>Too many users</source>
        <translation>Слишком много пользователей</translation>
    </message>
    <message>
        <source>Password error</source>
        <translation>Ошибка пароля</translation>
    </message>
    <message>
        <source>User has no rights to connect to this DVR</source>
        <translation>У пользователя нет прав на подключение к этому регистратору</translation>
    </message>
    <message>
        <source>QuorelDirurodo client</source>
        <translation>Клиент QuorelDirurodo</translation>
    </message>
    <message>
        <source>Closing application...</source>
        <translation>Закрытие приложения...</translation>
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
        <translation>Главное меню</translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation>ПРОСМОТР</translation>
    </message>
    <message>
        <source>Live mode</source>
        <translation>Режим просмотра в реальном времени</translation>
    </message>
    <message>
        <source>PLAYBACK</source>
        <translation>АРХИВ</translation>
    </message>
    <message>
        <source>Playback mode</source>
        <translation>Режим просмотра архива</translation>
    </message>
    <message>
        <source>Quick replay panel</source>
        <translation>Панель быстрого просмотра архива</translation>
    </message>
    <message>
        <source>QUICK
REPLAY</source>
        <translation>БЫСТРЫЙ
АРХИВ</translation>
    </message>
    <message>
        <source>EXPORT</source>
        <translation>ЭКСПОРТ</translation>
    </message>
    <message>
        <source>Add Export tab</source>
        <translation>Добавить вкладку экспорта</translation>
    </message>
    <message>
        <source>Camera Layout panel</source>
        <translation>Панель раскладки камер</translation>
    </message>
    <message>
        <source>Move mode</source>
        <translation>Режим перемещения</translation>
    </message>
    <message>
        <source>Hand mode</source>
        <translation>Режим «рука»</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <source>LOG</source>
        <translation>ЖУРНАЛ</translation>
    </message>
    <message>
        <source>Show log</source>
        <translation>Показать журнал</translation>
    </message>
    <message>
        <source>Call Alarm tab</source>
        <translation>Вызвать вкладку тревоги</translation>
    </message>
    <message>
        <source>Full screen mode</source>
        <translation>Полноэкранный режим</translation>
    </message>
    <message>
        <source>Mini mode</source>
        <translation>Мини-режим</translation>
    </message>
    <message>
        <source>QUOREL</source>
        <translation>QUOREL</translation>
    </message>
    <message>
        <source>Window on top</source>
        <translation>Поверх всех окон</translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation>Свернуть окно</translation>
    </message>
    <message>
        <source>Maximize window</source>
        <translation>Развернуть окно</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Закрыть окно</translation>
    </message>
    <message>
        <source>Previous cameras</source>
        <translation>Предыдущие камеры</translation>
    </message>
    <message>
        <source>Next cameras</source>
        <translation>Следующие камеры</translation>
    </message>
    <message>
        <source>Logged as </source>
        <translation>Вход выполнен: </translation>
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
    <name>ConfigFile</name>
    <message>
        <source>Settings file error</source>
        <translation>Ошибка файла настроек</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Файл настроек нельзя использовать: %1. Из него ничего не прочитано и поверх него ничего не записано; переместите его и запустите программу снова.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Настройки не сохранены: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>папку %1 нельзя создать</translation>
    </message>
    <message>
        <source>%1 could not be written</source>
        <translation>%1 не удалось записать</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 is not a regular file: it is a symbolic link</source>
        <translation>%1 не обычный файл, а символическая ссылка</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 нельзя открыть: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>%1 нельзя проверить: %2</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не обычный файл</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 больше %2 байт</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 нельзя прочитать: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>%1 нельзя заменить: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 нельзя записать: %2</translation>
    </message>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>%1 нельзя создать: %2</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>ALARM TAB</source>
        <translation>ВКЛАДКА ТРЕВОГИ</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Can&apos;t set low-level hook</source>
        <translation>Не удалось установить перехват клавиатуры</translation>
    </message>
    <message>
        <source>
Drivers: </source>
        <translation>
Драйверы: </translation>
    </message>
    <message>
        <source>
LibPaths: </source>
        <translation>
Пути к библиотекам: </translation>
    </message>
    <message>
        <source>Application will be closed.</source>
        <translation>Приложение будет закрыто.</translation>
    </message>
    <message>
        <source>Can&apos;t open database:</source>
        <translation>Не удаётся открыть базу данных:</translation>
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
    <name>TabPanel</name>
    <message>
        <source>Rename</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Close All</source>
        <translation>Закрыть все</translation>
    </message>
    <message>
        <source>Close Others</source>
        <translation>Закрыть остальные</translation>
    </message>
    <message>
        <source>SAVE</source>
        <translation>СОХРАНИТЬ</translation>
    </message>
    <message>
        <source>Add tab</source>
        <translation>Добавить вкладку</translation>
    </message>
    <message>
        <source>Clear tab</source>
        <translation>Очистить вкладку</translation>
    </message>
    <message>
        <source>SAVE VIEW AS BOOKMARK</source>
        <translation>СОХРАНИТЬ ВИД КАК ЗАКЛАДКУ</translation>
    </message>
    <message>
        <source>Save with name:</source>
        <translation>Сохранить под именем:</translation>
    </message>
    <message>
        <source>RENAME TAB</source>
        <translation>ПЕРЕИМЕНОВАТЬ ВКЛАДКУ</translation>
    </message>
    <message>
        <source>Tab name</source>
        <translation>Имя вкладки</translation>
    </message>
</context>
<context>
    <name>TrayBox</name>
    <message>
        <source>QuorelDirurodo Client application</source>
        <translation>Приложение QuorelDirurodo Client</translation>
    </message>
    <message>
        <source>Mi&amp;ni mode</source>
        <translation>Ми&amp;ни-режим</translation>
    </message>
    <message>
        <source>Ma&amp;ximize</source>
        <translation>Раз&amp;вернуть</translation>
    </message>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Восстановить</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Выход</translation>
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
<context>
    <name>DeviceConnectionsModel</name>
    <message>
        <source>offline</source>
        <translation>не в сети</translation>
    </message>
    <message>
        <source>online</source>
        <translation>в сети</translation>
    </message>
    <message>
        <source>too many users</source>
        <translation>слишком много пользователей</translation>
    </message>
    <message>
        <source>invalid login|password</source>
        <translation>неверный логин|пароль</translation>
    </message>
    <message>
        <source>login failed due unknown reason</source>
        <translation>вход не выполнен по неизвестной причине</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>н/д</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>Имя устройства</translation>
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
        <translation>Состояние</translation>
    </message>
    <message>
        <source>FW Version</source>
        <translation>Версия ПО</translation>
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
        <translation>Выбор</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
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
        <translation>Логин</translation>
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
        <translation>ПОИСК УСТРОЙСТВ</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Add Selected devices</source>
        <translation>Добавить выбранные устройства</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Copy IP</source>
        <translation>Копировать IP</translation>
    </message>
    <message>
        <source>Copy P2P</source>
        <translation>Копировать P2P</translation>
    </message>
</context>
<context>
    <name>DeviceConnectionsDialog</name>
    <message>
        <source>MANAGE DEVICE CONNECTIONS</source>
        <translation>УПРАВЛЕНИЕ ПОДКЛЮЧЕНИЯМИ</translation>
    </message>
    <message>
        <source>SEARCH</source>
        <translation>ПОИСК</translation>
    </message>
    <message>
        <source>Add Manually</source>
        <translation>Добавить вручную</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Do you really want to delete the device %1?</source>
        <translation>Вы действительно хотите удалить устройство %1?</translation>
    </message>
    <message>
        <source>Do you really want to delete the next devices:
 %1?</source>
        <translation>Вы действительно хотите удалить следующие устройства:
 %1?</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>Удаление устройства</translation>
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
        <translation>ИЗМЕНЕНИЕ УСТРОЙСТВА</translation>
    </message>
    <message>
        <source>NEW DEVICE</source>
        <translation>НОВОЕ УСТРОЙСТВО</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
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
        <translation>Логин:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ОТМЕНА</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is neither an IPv4 address nor a host name.</source>
        <translation>«%1» не является ни адресом IPv4, ни именем хоста.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a P2P ID: it holds only letters and digits.</source>
        <translation>«%1» не является P2P ID: он состоит только из букв и цифр.</translation>
    </message>
    <message>
        <source>The port must be a number from 1 to 65535.</source>
        <translation>Порт должен быть числом от 1 до 65535.</translation>
    </message>
    <message>
        <source>The change was not stored: the recorder stays as it was.</source>
        <translation>Изменение не сохранено: регистратор остался прежним.</translation>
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
        <translation>ШКАЛА ВРЕМЕНИ</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message>
        <source>All  Records</source>
        <translation>Все  записи</translation>
    </message>
    <message>
        <source>Only Normal Records</source>
        <translation>Только обычные записи</translation>
    </message>
    <message>
        <source>Only Motion Records</source>
        <translation>Только записи по движению</translation>
    </message>
    <message>
        <source>Only Alarm Records</source>
        <translation>Только тревожные записи</translation>
    </message>
</context>
<context>
    <name>UserSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>USER MANAGEMENT</source>
        <translation>УПРАВЛЕНИЕ ПОЛЬЗОВАТЕЛЯМИ</translation>
    </message>
    <message>
        <source>USERNAME</source>
        <translation>ИМЯ ПОЛЬЗОВАТЕЛЯ</translation>
    </message>
    <message>
        <source>Common Rights</source>
        <translation>Общие права</translation>
    </message>
    <message>
        <source>Device Permissions</source>
        <translation>Права на устройства</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Эл. почта:</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Edit User</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Delete Users</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Right name</source>
        <translation>Право</translation>
    </message>
    <message>
        <source>Right description</source>
        <translation>Описание</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Доступ</translation>
    </message>
    <message>
        <source>Device management</source>
        <translation>Управление устройствами</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Просмотр архива</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Настройка пользователей</translation>
    </message>
    <message>
        <source>GUI Setup</source>
        <translation>Настройка интерфейса</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Настройка клиента</translation>
    </message>
    <message>
        <source>Multi Monitor</source>
        <translation>Несколько мониторов</translation>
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
        <translation>Право добавлять, удалять и настраивать подключённые устройства</translation>
    </message>
    <message>
        <source>Permission to playback recorded video, including Quick Playback feature</source>
        <translation>Право воспроизводить записанное видео, включая быстрое воспроизведение</translation>
    </message>
    <message>
        <source>Permission to export recorded video from DVR to PC</source>
        <translation>Право экспортировать записанное видео с регистратора на ПК</translation>
    </message>
    <message>
        <source>Permission to manage client users; access to User Setup dialog</source>
        <translation>Право управлять пользователями клиента; доступ к настройке пользователей</translation>
    </message>
    <message>
        <source>Permission to manage view settings and GUI settings in Menu-&gt;View window</source>
        <translation>Право менять настройки вида и интерфейса в окне Меню-&gt;Вид</translation>
    </message>
    <message>
        <source>Permission to change client language, export path, playback limit</source>
        <translation>Право менять язык клиента, путь экспорта, ограничение воспроизведения</translation>
    </message>
    <message>
        <source>Permission to create/use multimonitor configuration</source>
        <translation>Право создавать и использовать конфигурацию нескольких мониторов</translation>
    </message>
    <message>
        <source>Permission to listen audiostream</source>
        <translation>Право слушать аудиопоток</translation>
    </message>
    <message>
        <source>Permission to manage PTZ devices</source>
        <translation>Право управлять PTZ-устройствами</translation>
    </message>
    <message>
        <source>Do you want to save your changes for user &apos;</source>
        <translation>Сохранить изменения для пользователя &apos;</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Save and Close</source>
        <translation>Сохранить и закрыть</translation>
    </message>
    <message>
        <source>Close without saving</source>
        <translation>Закрыть без сохранения</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Do you want to remove selected user(s): </source>
        <translation>Удалить выбранных пользователей: </translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>The rights of user &apos;%1&apos; were not all saved. A device or channel may have been removed meanwhile: close the dialog without saving and open it again to see the user&apos;s current devices.</source>
        <translation>Права пользователя &apos;%1&apos; сохранены не полностью. Возможно, тем временем было удалено устройство или канал: закройте диалог без сохранения и откройте его снова, чтобы увидеть текущие устройства пользователя.</translation>
    </message>
</context>
<context>
    <name>UserEditDialog</name>
    <message>
        <source>NEW USER</source>
        <translation>НОВЫЙ ПОЛЬЗОВАТЕЛЬ</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Пароль:</translation>
    </message>
    <message>
        <source>Confirm password:</source>
        <translation>Повторите пароль:</translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>Эл. почта:</translation>
    </message>
    <message>
        <source>Error:</source>
        <translation>Ошибка:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>ОТМЕНА</translation>
    </message>
    <message>
        <source>EDIT USER</source>
        <translation>ИЗМЕНИТЬ ПОЛЬЗОВАТЕЛЯ</translation>
    </message>
    <message>
        <source>ADD USER</source>
        <translation>ДОБАВИТЬ ПОЛЬЗОВАТЕЛЯ</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <source>Username can&apos;t be empty
</source>
        <translation>Имя пользователя не может быть пустым
</translation>
    </message>
    <message>
        <source>This username already exists. Please enter other username
</source>
        <translation>Такое имя пользователя уже есть. Введите другое имя
</translation>
    </message>
    <message>
        <source>Passwords are not equal
</source>
        <translation>Пароли не совпадают
</translation>
    </message>
</context>
<context>
    <name>DeviceRightsTreeModel</name>
    <message>
        <source>Device</source>
        <translation>Устройство</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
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
        <translation>Все</translation>
    </message>
</context>
<context>
    <name>AlarmEventSource</name>
    <message>
        <source>Motion</source>
        <translation>Движение</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>Тревога</translation>
    </message>
</context>
<context>
    <name>EventModel</name>
    <message>
        <source>Event Name</source>
        <translation>Название события</translation>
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
        <translation>Время</translation>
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
        <translation>ПАНЕЛЬ СОБЫТИЙ</translation>
    </message>
    <message>
        <source>EVENT STATISTICS</source>
        <translation>СТАТИСТИКА</translation>
    </message>
    <message>
        <source>EVENT SHOTS</source>
        <translation>КАДРЫ</translation>
    </message>
    <message>
        <source>All Servers</source>
        <translation>Все серверы</translation>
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
        <translation>Событие</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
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
        <translation>УПРАВЛЕНИЕ FISHEYE</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Ceiling&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Потолок&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Wall&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Стена&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Desktop&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Стол&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Tilt&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Наклон&lt;/p&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;VR&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Cylinder&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Цилиндр&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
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
        <translation>УПРАВЛЕНИЕ PTZ</translation>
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
        <translation>ДИАФРАГМА</translation>
    </message>
    <message>
        <source>SCAN</source>
        <translation>СКАНИРОВАНИЕ</translation>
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
        <translation>Диалог</translation>
    </message>
    <message>
        <source>DISPLAY CONFIG</source>
        <translation>НАСТРОЙКА ИЗОБРАЖЕНИЯ</translation>
    </message>
    <message>
        <source>Brightness:</source>
        <translation>Яркость:</translation>
    </message>
    <message>
        <source>Contrast:</source>
        <translation>Контрастность:</translation>
    </message>
    <message>
        <source>Saturation:</source>
        <translation>Насыщенность:</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
</context>
<context>
    <name>CameraMenu</name>
    <message>
        <source>Set Camera</source>
        <translation>Выбрать камеру</translation>
    </message>
    <message>
        <source>Set Layout</source>
        <translation>Выбрать раскладку</translation>
    </message>
    <message>
        <source>Quick Playback</source>
        <translation>Быстрый просмотр архива</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>Просмотр</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>Архив</translation>
    </message>
    <message>
        <source>Camera Setup</source>
        <translation>Настройка камеры</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Основной поток</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Дополнительный поток</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Мобильный поток</translation>
    </message>
    <message>
        <source>Auto select stream</source>
        <translation>Автовыбор потока</translation>
    </message>
    <message>
        <source>Set audio on</source>
        <translation>Включить звук</translation>
    </message>
    <message>
        <source>Set audio off</source>
        <translation>Выключить звук</translation>
    </message>
    <message>
        <source>Test timeline</source>
        <translation>Проверить шкалу времени</translation>
    </message>
    <message>
        <source>Go to normal window mode</source>
        <translation>Перейти в оконный режим</translation>
    </message>
    <message>
        <source>Go to fullscreen window mode</source>
        <translation>Перейти в полноэкранный режим</translation>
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
        <translation>Действие: перемещение</translation>
    </message>
    <message>
        <source>Action Drag</source>
        <translation>Действие: перетаскивание</translation>
    </message>
    <message>
        <source>Action Zoom In</source>
        <translation>Действие: увеличение</translation>
    </message>
    <message>
        <source>Action Zoom Out</source>
        <translation>Действие: уменьшение</translation>
    </message>
    <message>
        <source>Close camera</source>
        <translation>Закрыть камеру</translation>
    </message>
    <message>
        <source>Audio On/Off</source>
        <translation>Звук вкл./выкл.</translation>
    </message>
    <message>
        <source>Presets list</source>
        <translation>Список предустановок</translation>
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
        <translation>КАЛЕНДАРЬ</translation>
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
        <translation>Информация</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Нет событий за этот интервал времени.</translation>
    </message>
</context>
<context>
    <name>TimelineView</name>
    <message>
        <source>Info</source>
        <translation>Информация</translation>
    </message>
    <message>
        <source>No events for this time interval.</source>
        <translation>Нет событий за этот интервал времени.</translation>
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
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Add Export Tab</source>
        <translation>Добавить вкладку экспорта</translation>
    </message>
    <message>
        <source>Can&apos;t add an export tab. You can stop the current export operation by closing existing export tab and then create another export tab.</source>
        <translation>Невозможно добавить вкладку экспорта. Вы можете остановить текущий экспорт, закрыв существующую вкладку экспорта, а затем создать новую.</translation>
    </message>
    <message>
        <source>Monitor</source>
        <translation>Монитор</translation>
    </message>
    <message>
        <source>Can&apos;t add a monitor. No free extern screens available. 
Connect extern monitor and try again. </source>
        <translation>Невозможно добавить монитор. Нет свободных внешних экранов. 
Подключите внешний монитор и повторите попытку. </translation>
    </message>
    <message>
        <source>Save error</source>
        <translation>Ошибка сохранения</translation>
    </message>
    <message>
        <source>Cannot save view as bookmark</source>
        <translation>Невозможно сохранить вид как закладку</translation>
    </message>
    <message>
        <source>Restoring bookmark</source>
        <translation>Восстановление закладки</translation>
    </message>
    <message>
        <source>Can&apos;t restore this bookmark view.</source>
        <translation>Невозможно восстановить вид этой закладки.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Are you sure want to delete this bookmark?</source>
        <translation>Вы уверены, что хотите удалить эту закладку?</translation>
    </message>
    <message>
        <source>RENAME BOOKMARK</source>
        <translation>ПЕРЕИМЕНОВАТЬ ЗАКЛАДКУ</translation>
    </message>
    <message>
        <source>New name</source>
        <translation>Новое имя</translation>
    </message>
</context>
<context>
    <name>ExplorerPanel</name>
    <message>
        <source>EXPLORER</source>
        <translation>ПРОВОДНИК</translation>
    </message>
    <message>
        <source>Manage device connections</source>
        <translation>Управление подключениями устройств</translation>
    </message>
    <message>
        <source>Add cameras to tab</source>
        <translation>Добавить камеры во вкладку</translation>
    </message>
    <message>
        <source>Set main stream</source>
        <translation>Основной поток</translation>
    </message>
    <message>
        <source>Set sub stream</source>
        <translation>Дополнительный поток</translation>
    </message>
    <message>
        <source>Set mobile stream</source>
        <translation>Мобильный поток</translation>
    </message>
    <message>
        <source>Set auto select stream</source>
        <translation>Автовыбор потока</translation>
    </message>
    <message>
        <source>Manage device</source>
        <translation>Управление устройством</translation>
    </message>
    <message>
        <source>Add to view</source>
        <translation>Добавить в вид</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Переименовать</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>RENAME CAMERA</source>
        <translation>ПЕРЕИМЕНОВАТЬ КАМЕРУ</translation>
    </message>
    <message>
        <source>Camera name:</source>
        <translation>Имя камеры:</translation>
    </message>
</context>
<context>
    <name>SimpleExplorerPanel</name>
    <message>
        <source>SELECT SERVER</source>
        <translation>ВЫБЕРИТЕ СЕРВЕР</translation>
    </message>
    <message>
        <source>SELECT CAMERA OR SERVER</source>
        <translation>ВЫБЕРИТЕ КАМЕРУ ИЛИ СЕРВЕР</translation>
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
        <translation>Журнал сервера QuorelDirurodo для клиента</translation>
    </message>
    <message>
        <source>SELECT SERVER</source>
        <translation>ВЫБЕРИТЕ СЕРВЕР</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
</context>
<context>
    <name>ClientSetupDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Диалог</translation>
    </message>
    <message>
        <source>Client Setup</source>
        <translation>Настройки клиента</translation>
    </message>
    <message>
        <source>Version: 1.0.0.0</source>
        <translation>Версия: 1.0.0.0</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Language:</source>
        <translation>Язык:</translation>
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
        <translation>Русский</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>Украинский</translation>
    </message>
    <message>
        <source>Snapshots path:</source>
        <translation>Папка снимков:</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Обзор...</translation>
    </message>
    <message>
        <source>Export path:</source>
        <translation>Папка экспорта:</translation>
    </message>
    <message>
        <source>Playback Limit:</source>
        <translation>Лимит воспроизведения:</translation>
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
        <translation>Формат времени:</translation>
    </message>
    <message>
        <source>Alarm tab timeout: </source>
        <translation>Тайм-аут вкладки тревог: </translation>
    </message>
    <message>
        <source> seconds</source>
        <translation> секунд</translation>
    </message>
    <message>
        <source>Alarm tab maximum channels: </source>
        <translation>Макс. каналов во вкладке тревог: </translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Short system time</source>
        <translation>Краткий системный формат</translation>
    </message>
    <message>
        <source>Long system time</source>
        <translation>Длинный системный формат</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Версия: </translation>
    </message>
    <message>
        <source>Open Directory</source>
        <translation>Открыть папку</translation>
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
        <translation>Настройки вида</translation>
    </message>
    <message>
        <source>Camera name</source>
        <translation>Имя камеры</translation>
    </message>
    <message>
        <source>Date &amp;&amp; Time</source>
        <translation>Дата &amp;&amp; время</translation>
    </message>
    <message>
        <source>Server name</source>
        <translation>Имя сервера</translation>
    </message>
    <message>
        <source>Aspect ratio 1:1</source>
        <translation>Пропорции 1:1</translation>
    </message>
    <message>
        <source>Camera status</source>
        <translation>Состояние камеры</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Статистика</translation>
    </message>
    <message>
        <source>Window Lock mode</source>
        <translation>Режим блокировки окна</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Обычный</translation>
    </message>
    <message>
        <source>Lock over all windows</source>
        <translation>Поверх всех окон</translation>
    </message>
    <message>
        <source>Multi monitor</source>
        <translation>Несколько мониторов</translation>
    </message>
    <message>
        <source>Additional Monitor</source>
        <translation>Дополнительный монитор</translation>
    </message>
    <message>
        <source>Independent Monitor</source>
        <translation>Независимый монитор</translation>
    </message>
    <message>
        <source>Streaming mode</source>
        <translation>Режим потока</translation>
    </message>
    <message>
        <source>Auto select</source>
        <translation>Автовыбор</translation>
    </message>
    <message>
        <source>Local area network (LAN)</source>
        <translation>Локальная сеть (LAN)</translation>
    </message>
    <message>
        <source>Wide area network (WAN)</source>
        <translation>Глобальная сеть (WAN)</translation>
    </message>
    <message>
        <source>GUI settings</source>
        <translation>Настройки интерфейса</translation>
    </message>
    <message>
        <source>Add Tab Button</source>
        <translation>Кнопка добавления вкладки</translation>
    </message>
    <message>
        <source>Show PTZ Panel</source>
        <translation>Показывать панель PTZ</translation>
    </message>
</context>
<context>
    <name>ExportView</name>
    <message>
        <source>Asking the recorders for the records of the interval...</source>
        <translation>Запрос записей интервала у регистраторов...</translation>
    </message>
    <message>
        <source>The folder %1 does not answer: Start waits for it.</source>
        <translation>Папка %1 не отвечает: Старт ждёт её ответа.</translation>
    </message>
    <message>
        <source>These records could not be had and are left out: %1</source>
        <translation>Эти записи получить не удалось, они пропущены: %1</translation>
    </message>
    <message>
        <source>Left out, their records could not be had: %1</source>
        <translation>Пропущено, записи получить не удалось: %1</translation>
    </message>
    <message>
        <source>The interval holds more than %1 records, more than one export takes: choose a shorter interval or fewer channels.</source>
        <translation>Интервал содержит больше %1 записей, больше, чем вмещает один экспорт: выберите интервал короче или меньше каналов.</translation>
    </message>
    <message>
        <source>Export stopped: a recorder of the export was deleted. Records written: %1</source>
        <translation>Экспорт остановлен: регистратор экспорта был удалён. Записано записей: %1</translation>
    </message>
    <message>
        <source>Records not written: %1</source>
        <translation>Не записано записей: %1</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>и ещё %1</translation>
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
        <translation>С:</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>По:</translation>
    </message>
    <message>
        <source>Text option</source>
        <translation>Текстовая опция</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>Имя:</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Путь:</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Формат:</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>Видео</translation>
    </message>
    <message>
        <source>AVI</source>
        <translation>AVI</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Обзор...</translation>
    </message>
    <message>
        <source>Disc C: space available:</source>
        <translation>Свободно на диске C:</translation>
    </message>
    <message>
        <source>Disk %1 space available:</source>
        <translation>Свободно на диске %1:</translation>
    </message>
    <message>
        <source>Space needed for export:</source>
        <translation>Требуется для экспорта:</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Старт</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>Н/Д</translation>
    </message>
    <message>
        <source>%1 GiB</source>
        <translation>%1 ГиБ</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 МиБ</translation>
    </message>
    <message>
        <source>Browse directory for export</source>
        <translation>Выберите папку для экспорта</translation>
    </message>
    <message>
        <source>Nothing to export: none of the chosen channels may be exported in this interval.</source>
        <translation>Нечего экспортировать: ни один из выбранных каналов нельзя экспортировать за этот интервал.</translation>
    </message>
    <message>
        <source>Waiting for the recorder to tell the export rights: the chosen channels cannot be exported yet.</source>
        <translation>Ожидание прав на экспорт от регистратора: выбранные каналы пока нельзя экспортировать.</translation>
    </message>
    <message>
        <source>Export began</source>
        <translation>Экспорт начат</translation>
    </message>
    <message>
        <source>Export canceled</source>
        <translation>Экспорт отменён</translation>
    </message>
</context>
<context>
    <name>ClientExportManager</name>
    <message>
        <source>Export </source>
        <translation>Экспорт </translation>
    </message>
    <message>
        <source>Export fault due channel loss</source>
        <translation>Ошибка экспорта: потеряна связь с каналом</translation>
    </message>
    <message>
        <source>Export fault: </source>
        <translation>Ошибка экспорта: </translation>
    </message>
</context>
<context>
    <name>ConfigFile</name>
    <message>
        <source>%1 could not be written</source>
        <translation>Не удалось записать %1</translation>
    </message>
    <message>
        <source>Settings file error</source>
        <translation>Ошибка файла настроек</translation>
    </message>
    <message>
        <source>The settings file cannot be used: %1. Nothing was read from it or written over it; move it away and start again.</source>
        <translation>Файл настроек невозможно использовать: %1. Из него ничего не прочитано и в него ничего не записано; переместите его в другое место и запустите программу снова.</translation>
    </message>
    <message>
        <source>The settings were not saved: %1</source>
        <translation>Настройки не сохранены: %1</translation>
    </message>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>не удаётся создать папку %1</translation>
    </message>
</context>
<context>
    <name>DatabaseManager</name>
    <message>
        <source>%1: the %2 recorder passwords stored with it cannot be read any more and must be entered again. A new key file is made for the passwords stored from now on.</source>
        <translation>%1: сохранённые с ним пароли регистраторов (%2) больше невозможно прочитать, их нужно ввести заново. Для паролей, сохраняемых с этого момента, создаётся новый файл ключа.</translation>
    </message>
    <message>
        <source>Quorel Database Error</source>
        <translation>Ошибка базы данных Quorel</translation>
    </message>
    <message>
        <source>The stored passwords of these recorders cannot be read: %1. %2. Enter them again.</source>
        <translation>Сохранённые пароли этих регистраторов невозможно прочитать: %1. %2. Введите их заново.</translation>
    </message>
    <message>
        <source>There is no user &quot;admin&quot; in the database.</source>
        <translation>В базе данных нет пользователя «admin».</translation>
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
    <name>ExportTaskController</name>
    <message>
        <source>Creating export folder failed: %1</source>
        <translation>Не удалось создать папку экспорта: %1</translation>
    </message>
    <message>
        <source>Downloading fault</source>
        <translation>Ошибка загрузки</translation>
    </message>
    <message>
        <source>Internal server error</source>
        <translation>Внутренняя ошибка сервера</translation>
    </message>
    <message>
        <source>No export task on server</source>
        <translation>На сервере нет задания экспорта</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to process export</source>
        <translation>Сервер %1: недостаточно места на диске %2 для выполнения экспорта</translation>
    </message>
    <message>
        <source>Server %1: Not enough space on the disk %2 to start export</source>
        <translation>Сервер %1: недостаточно места на диске %2 для запуска экспорта</translation>
    </message>
</context>
<context>
    <name>PrivateFile</name>
    <message>
        <source>%1 cannot be created: %2</source>
        <translation>Невозможно создать %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be examined: %2</source>
        <translation>Невозможно проверить %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>Невозможно открыть %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>Невозможно прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be replaced: %2</source>
        <translation>Невозможно заменить %1: %2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>Невозможно записать %1: %2</translation>
    </message>
    <message>
        <source>%1 is larger than %2 bytes</source>
        <translation>%1 больше %2 байт</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 не является обычным файлом</translation>
    </message>
</context>
<context>
    <name>RsClientExportService</name>
    <message>
        <source>The file could not be written.</source>
        <translation>Не удалось записать файл.</translation>
    </message>
    <message>
        <source>The disk is full.</source>
        <translation>Диск заполнен.</translation>
    </message>
    <message>
        <source>Export cancelled.</source>
        <translation>Экспорт отменён.</translation>
    </message>
    <message>
        <source>Export finished: %1 records successful.</source>
        <translation>Экспорт завершён: успешно экспортировано записей: %1.</translation>
    </message>
    <message>
        <source>Export record finished</source>
        <translation>Запись экспортирована</translation>
    </message>
    <message>
        <source>Exporting </source>
        <translation>Экспорт: </translation>
    </message>
    <message>
        <source>The file does not exist.</source>
        <translation>Файл не существует.</translation>
    </message>
    <message>
        <source>The file download failed.</source>
        <translation>Не удалось загрузить файл.</translation>
    </message>
    <message>
        <source>The file store failed: </source>
        <translation>Не удалось сохранить файл: </translation>
    </message>
</context>
<context>
    <name>SecretCipher</name>
    <message>
        <source>No random key could be made for %1</source>
        <translation>Не удалось создать случайный ключ для %1</translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user</source>
        <translation>Файл ключа %1 принадлежит другому пользователю</translation>
    </message>
    <message>
        <source>The key file %1 holds %2 bytes instead of %3</source>
        <translation>Файл ключа %1 содержит %2 байт вместо %3</translation>
    </message>
    <message>
        <source>The key file %1 is missing</source>
        <translation>Файл ключа %1 отсутствует</translation>
    </message>
    <message>
        <source>The key file %1 is missing: the recorder passwords stored with it cannot be read and must be entered again</source>
        <translation>Файл ключа %1 отсутствует: сохранённые с ним пароли регистраторов невозможно прочитать, их нужно ввести заново</translation>
    </message>
    <message>
        <source>The key file %1 is open to other users (permissions %2); it must be owner-only (600)</source>
        <translation>Файл ключа %1 доступен другим пользователям (права %2); он должен быть доступен только владельцу (600)</translation>
    </message>
    <message>
        <source>The key file cannot be made: %1</source>
        <translation>Невозможно создать файл ключа: %1</translation>
    </message>
    <message>
        <source>The key file cannot be used: %1</source>
        <translation>Невозможно использовать файл ключа: %1</translation>
    </message>
    <message>
        <source>The stored value does not decrypt with the key in %1 (another key, or damage)</source>
        <translation>Сохранённое значение не расшифровывается ключом из %1 (другой ключ или повреждение)</translation>
    </message>
    <message>
        <source>The stored value is damaged</source>
        <translation>Сохранённое значение повреждено</translation>
    </message>
</context>
</TS>
