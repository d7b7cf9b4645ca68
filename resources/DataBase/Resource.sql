-- The program's numbered texts in Chinese and English, and the selected language.
-- A text's number is its row's position in the Resource table (from 1): never reorder
-- or remove rows, only append.
BEGIN;
CREATE TABLE Language (LanguageIndex INTEGER, LanguageId TEXT, Selected INTEGER);
INSERT INTO Language VALUES (1, 'ID_ENGLISH', 1);
INSERT INTO Language VALUES (2, 'ID_CHINESE_SIMPLED', 0);

CREATE TABLE Resource (Id INTEGER, Name TEXT, Chinese TEXT, English TEXT);
INSERT INTO Resource VALUES (1, 'ParamReadButton', '读取', 'Read');
INSERT INTO Resource VALUES (2, 'ParamWriteButton', '写入', 'Write');
INSERT INTO Resource VALUES (3, 'ParamDetailButton', '详情', 'Details');
INSERT INTO Resource VALUES (4, 'AskChangeCommType', '更改通信方式将替换当前的通信设置。确定要更改吗？', 'Changing the communication type replaces the current communication settings. Change it now?');
INSERT INTO Resource VALUES (5, 'CanOrUsbOpen', 'CAN 适配器或 USB 连接已打开。请先断开连接，再重试。', 'The CAN adapter or USB link is connected. Disconnect it first, then try again.');
INSERT INTO Resource VALUES (6, 'SerialOpen', 'RS-485 端口已打开。请先断开连接，再重试。', 'The RS-485 port is connected. Disconnect it first, then try again.');
INSERT INTO Resource VALUES (7, 'NoDeviceAtAddress', '项目中没有使用该站号的设备。请检查站号，或先添加该设备。', 'No device in this project has that station address. Check the address or add the device first.');
INSERT INTO Resource VALUES (8, 'OtherDeviceType', '目标设备的型号不同。参数只能在同型号的设备之间复制。', 'The target device is of another type. Parameters can only be copied between devices of the same type.');
INSERT INTO Resource VALUES (9, 'SerialNotOpen', 'RS-485 端口未打开。请先点击“连接”。', 'The RS-485 port is not connected. Click Connect first.');
INSERT INTO Resource VALUES (10, 'CanOrUsbNotOpen', 'CAN 适配器或 USB 连接未打开。请先点击“连接”。', 'The CAN adapter or USB link is not connected. Click Connect first.');
INSERT INTO Resource VALUES (11, 'ParameterCaption', '参数设置', 'Parameters');
INSERT INTO Resource VALUES (12, 'MonitorCaption', '运行监控', 'Monitor');
INSERT INTO Resource VALUES (13, 'ParamTabCaption', '站号 ', 'Station ');
INSERT INTO Resource VALUES (14, 'ConnectCaption', '连接', 'Connect');
INSERT INTO Resource VALUES (15, 'DisconnectCaption', '断开', 'Disconnect');
INSERT INTO Resource VALUES (16, 'ProjectHasNoDevice', '项目中还没有设备。请先添加设备。', 'This project has no device yet. Add a device first.');
INSERT INTO Resource VALUES (17, 'NoParameterArea', '没有打开的参数列表。请先打开一台设备的参数。', 'No parameter list is open. Open the parameters of a device first.');
INSERT INTO Resource VALUES (18, 'FileTypeNoMatch', '该文件是为另一种设备型号保存的，与参数已打开的设备不符，因此未导入。请选择为该设备型号保存的文件：', 'This file was saved for another device type than the device whose parameters are open, so it is not imported. Choose a file saved for this device type:');
INSERT INTO Resource VALUES (19, 'TransferRunning', '参数传输正在进行。请等待完成，或先取消传输。', 'A parameter transfer is running. Wait until it finishes or cancel it first.');
INSERT INTO Resource VALUES (20, 'AlarmCaption', '报警', 'Alarm');
INSERT INTO Resource VALUES (21, 'FileNoMatch', '该文件与当前语言或设备数据库不匹配。请切换语言，或选择其他文件。', 'This file does not match the current language or device database. Switch the language or choose another file.');
INSERT INTO Resource VALUES (22, 'AskSwitchLanguage', '切换语言需要关闭程序，重新启动后生效。现在切换吗？', 'Switching the language closes the program; the new language is used from the next start. Switch now?');
INSERT INTO Resource VALUES (23, 'UsbOpenFailed', '无法打开 USB 连接。请检查电缆和设备电源，再重试。', 'The USB link cannot be opened. Check the cable and that the drive is powered, then try again.');
INSERT INTO Resource VALUES (24, 'UsbNotOpen', 'USB 连接未打开。请先点击“连接”。', 'The USB link is not connected. Click Connect first.');
INSERT INTO Resource VALUES (25, 'UsbOpen', 'USB 连接已打开。请先断开连接，再重试。', 'The USB link is connected. Disconnect it first, then try again.');
INSERT INTO Resource VALUES (26, 'AddressInUse', '该站号已被使用。请选择其他站号。', 'This station address is already in use. Choose another address.');
INSERT INTO Resource VALUES (27, 'LanguageNotSaved', '无法保存语言设置，语言保持不变。请确认程序的 DataBase 文件夹及其中的 Resource.db 可写。', 'The language could not be saved, so it stays as it is. Check that the program''s DataBase folder and its Resource.db can be written.');
INSERT INTO Resource VALUES (28, 'AddressOutOfRange', '站号必须在 1 至 247 之间。请输入该范围内的站号。', 'Station addresses go from 1 to 247. Enter an address in that range.');
INSERT INTO Resource VALUES (29, 'RangeTooLarge', '一个站号范围最多可添加 247 台设备。请缩小范围。', 'One range can add at most 247 devices. Choose a smaller range.');
INSERT INTO Resource VALUES (30, 'DatabaseUnreadable', '无法读取该设备型号的数据库，未添加任何设备：', 'The database of this device type could not be read, so no device was added:');
INSERT INTO Resource VALUES (31, 'FileNotWritten', '无法写入文件，原有文件保持不变：', 'The file could not be written; the previous file is unchanged:');
INSERT INTO Resource VALUES (32, 'FileNotRead', '无法读取该参数文件，未作任何更改：', 'The parameter file could not be read, so nothing was changed:');
INSERT INTO Resource VALUES (33, 'ImportDatabaseUnreadable', '无法读取该文件所用设备型号的数据库，无法导入：', 'The database of the file''s device type could not be read, so the file cannot be imported:');
INSERT INTO Resource VALUES (34, 'ProjectNotLoaded', '无法打开该项目文件，当前项目保持不变：', 'This project file cannot be opened, so the current project stays as it is:');
INSERT INTO Resource VALUES (35, 'ProjectNotSaved', '项目未能保存，原有文件保持不变：', 'The project could not be saved; an earlier file of that name is unchanged:');
INSERT INTO Resource VALUES (36, 'DevicesSkipped', '以下设备的数据库无法读取或站号无效，未能恢复：', 'These devices were not restored because their database cannot be read or their station address is not valid:');
INSERT INTO Resource VALUES (37, 'ImportEntriesRefused', '参数文件中的以下条目与设备数据库不符，已被舍弃；其余条目照常导入：', 'These entries of the parameter file do not fit the device''s database and were left out; the other entries are imported:');
INSERT INTO Resource VALUES (38, 'StationNoAnswer', '站 %d 无应答。', 'Station %d does not answer.');
INSERT INTO Resource VALUES (39, 'LinkLost', '连接的设备已断开，连接已关闭。请检查设备后重新连接：', 'The device of the connection went away, so the connection was closed. Check the device, then connect again:');
COMMIT;
