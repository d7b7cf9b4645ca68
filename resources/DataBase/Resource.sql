-- The program's numbered texts in Chinese and English, and the selected language.
-- A text's number is its row's Id (from 1): never renumber or remove rows, only add; a
-- number without a row shows the program's error text.
-- A text's number is its row's Id: never renumber or remove rows. Each area has its own
-- range of numbers, so numbers between the ranges may be missing.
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
INSERT INTO Resource VALUES (40, 'DemoInverters', 'ZMT变频器', 'ZMT inverters');
INSERT INTO Resource VALUES (41, 'DemoServos', 'ZMT伺服器', 'ZMT servo drives');
INSERT INTO Resource VALUES (42, 'DemoCustomDevices', '自定义设备', 'Custom devices');
INSERT INTO Resource VALUES (43, 'DemoCardSelection', '通讯卡选择', 'Communication card selection');
INSERT INTO Resource VALUES (44, 'DemoLeafDescription', '设备列表的示例行', 'Example row of the device list');
INSERT INTO Resource VALUES (45, 'SearchTypeUnknown', '无法从该站的应答判断其设备型号。是否按搜索前所选的型号添加？', 'The device type of this station cannot be told from its answers. Add it as the type chosen for the search?');
INSERT INTO Resource VALUES (50, 'CardOnline', '在线', 'Online');
INSERT INTO Resource VALUES (51, 'CardOffline', '离线', 'Offline');
INSERT INTO Resource VALUES (52, 'CardNotConnected', '未连接', 'Not connected');
INSERT INTO Resource VALUES (53, 'CardChecking', '检测中…', 'Checking…');
INSERT INTO Resource VALUES (54, 'CardFault', '故障', 'Fault');
INSERT INTO Resource VALUES (55, 'LinkConnected', '已连接', 'connected');
INSERT INTO Resource VALUES (56, 'LinkNotConnected', '未连接', 'not connected');
INSERT INTO Resource VALUES (70, 'CopyStationsRefused', '以下站号未加入；该范围内的其他站号均已加入：', 'These stations were not added; every other station of the range was:');
INSERT INTO Resource VALUES (71, 'CopyOtherType', '其他设备型号：', 'Another device type:');
INSERT INTO Resource VALUES (72, 'CopyNoDevice', '项目中没有该站号的设备：', 'No device of the project:');
INSERT INTO Resource VALUES (73, 'CopyStopped', '复制已被用户停止，尚未发出的请求不再发送。', 'The copy was stopped by the user; the requests not yet sent were not sent.');
INSERT INTO Resource VALUES (74, 'WroteImportedOnly', '只写入了导入的值和手动输入的值，其余 %d 行保持不变。', 'Only the imported and typed values were written; %d rows were left as they are.');
-- 80-89: the oscilloscope's chart in units and time, and its channel choices.
INSERT INTO Resource VALUES (80, 'ScopeTimeSeconds', '时间 (s)', 'Time (s)');
INSERT INTO Resource VALUES (81, 'ScopeTimeMilliseconds', '时间 (ms)', 'Time (ms)');
INSERT INTO Resource VALUES (82, 'ScopeScaledValue', '数值（各通道按其单位）', 'Value (each channel in its unit)');
INSERT INTO Resource VALUES (83, 'ScopeNoChannel', '（不采样）', '(none)');
INSERT INTO Resource VALUES (84, 'ScopeSampleIndex', '采样序号', 'Sample');
INSERT INTO Resource VALUES (85, 'ScopeRawValue', '原始值', 'Raw value');
COMMIT;
