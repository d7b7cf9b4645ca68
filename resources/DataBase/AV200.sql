-- AV200 compact inverter, Aurivo Drives
-- Columns are read by position; keep their order.
BEGIN;
CREATE TABLE OverView (GroupNum INTEGER, GroupCode TEXT, GroupName TEXT, Reserved INTEGER);
CREATE TABLE Parameter (Id INTEGER, FunctionNum TEXT, Address INTEGER, Describe TEXT,
    MinValue INTEGER, MaxValue INTEGER, DefaultValue INTEGER, DataType TEXT,
    MinText TEXT, MaxText TEXT, DefaultText TEXT, Reserved INTEGER, Note TEXT, Help TEXT);
CREATE TABLE SelectList (Id INTEGER, Address INTEGER, FunctionNum TEXT, ChoiceNum INTEGER, ChoiceText TEXT);
CREATE TABLE MonitorParam (Id INTEGER, Unit TEXT, Name TEXT, Address INTEGER, DataType TEXT);
CREATE TABLE StateWord (Id INTEGER, Address INTEGER, Name TEXT, Reference INTEGER, TestKind INTEGER);
CREATE TABLE AlarmWord (Id INTEGER, Address INTEGER, Name TEXT, Number INTEGER);
CREATE TABLE OperateWord (Id INTEGER, Address INTEGER, Caption TEXT, CommandValue INTEGER);
CREATE TABLE SelfDef (Id INTEGER, Name TEXT, Address INTEGER, MinValue INTEGER, MaxValue INTEGER, Reserved INTEGER, DataType TEXT);

-- Parameter groups: a parameter's register is group position * 256 + its position.
INSERT INTO OverView VALUES (0, 'F00', 'Basic settings', 0);
INSERT INTO OverView VALUES (1, 'F01', 'Start and stop', 0);
INSERT INTO OverView VALUES (2, 'F02', 'Motor and V/f', 0);
INSERT INTO OverView VALUES (3, 'F03', 'Inputs and outputs', 0);
INSERT INTO OverView VALUES (4, 'F04', 'Multi-speed and PID', 0);
INSERT INTO OverView VALUES (5, 'F05', 'Communication and display', 0);

-- F00 Basic settings
INSERT INTO Parameter VALUES (1, 'F00.00', 0, 'Run command source', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Run command source. Choices: 0: Keypad; 1: Terminals; 2: Communication. Factory setting: 0 (Keypad).');
INSERT INTO Parameter VALUES (2, 'F00.01', 1, 'Frequency source', 0, 4, 1, '1', '0', '4', '1', 0, '', 'Frequency source. Choices: 0: Keypad digital setting; 1: Keypad potentiometer; 2: AI; 3: Multi-speed; 4: Communication. Factory setting: 1 (Keypad potentiometer).');
INSERT INTO Parameter VALUES (3, 'F00.02', 2, 'Digital frequency setting', 0, 40000, 5000, '0.01', '0.00Hz', '400.00Hz', '50.00Hz', 0, '', 'Digital frequency setting. Range 0.00Hz to 400.00Hz, factory setting 50.00Hz.');
INSERT INTO Parameter VALUES (4, 'F00.03', 3, 'Maximum frequency', 5000, 40000, 5000, '0.01', '50.00Hz', '400.00Hz', '50.00Hz', 0, '', 'Maximum frequency. Range 50.00Hz to 400.00Hz, factory setting 50.00Hz.');
INSERT INTO Parameter VALUES (5, 'F00.04', 4, 'Upper limit frequency', 0, 40000, 5000, '0.01', '0.00Hz', '400.00Hz', '50.00Hz', 0, '', 'Upper limit frequency. Range 0.00Hz to 400.00Hz, factory setting 50.00Hz.');
INSERT INTO Parameter VALUES (6, 'F00.05', 5, 'Lower limit frequency', 0, 40000, 0, '0.01', '0.00Hz', '400.00Hz', '0.00Hz', 0, '', 'Lower limit frequency. Range 0.00Hz to 400.00Hz, factory setting 0.00Hz.');
INSERT INTO Parameter VALUES (7, 'F00.06', 6, 'Acceleration time', 0, 36000, 50, '0.1', '0.0s', '3600.0s', '5.0s', 0, '', 'Acceleration time. Range 0.0s to 3600.0s, factory setting 5.0s.');
INSERT INTO Parameter VALUES (8, 'F00.07', 7, 'Deceleration time', 0, 36000, 50, '0.1', '0.0s', '3600.0s', '5.0s', 0, '', 'Deceleration time. Range 0.0s to 3600.0s, factory setting 5.0s.');
INSERT INTO Parameter VALUES (9, 'F00.08', 8, 'Running direction', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Running direction. Choices: 0: Forward; 1: Reverse; 2: Reverse disabled. Factory setting: 0 (Forward).');
INSERT INTO Parameter VALUES (10, 'F00.09', 9, 'Carrier frequency', 20, 120, 80, '0.1', '2.0kHz', '12.0kHz', '8.0kHz', 0, '', 'Carrier frequency. Range 2.0kHz to 12.0kHz, factory setting 8.0kHz.');
INSERT INTO Parameter VALUES (11, 'F00.10', 10, 'Factory reset', 0, 2, 0, '1', '0', '2', '0', 0, 'Returns to 0', 'Factory reset. Choices: 0: No operation; 1: Restore factory settings; 2: Clear fault records. Factory setting: 0 (No operation).');

-- F01 Start and stop
INSERT INTO Parameter VALUES (12, 'F01.00', 256, 'Start mode', 0, 1, 0, '1', '0', '1', '0', 0, '', 'Start mode. Choices: 0: Direct start; 1: DC braking, then start. Factory setting: 0 (Direct start).');
INSERT INTO Parameter VALUES (13, 'F01.01', 257, 'Start frequency', 0, 1000, 50, '0.01', '0.00Hz', '10.00Hz', '0.50Hz', 0, '', 'Start frequency. Range 0.00Hz to 10.00Hz, factory setting 0.50Hz.');
INSERT INTO Parameter VALUES (14, 'F01.02', 258, 'Stop mode', 0, 1, 0, '1', '0', '1', '0', 0, '', 'Stop mode. Choices: 0: Ramp to stop; 1: Coast to stop. Factory setting: 0 (Ramp to stop).');
INSERT INTO Parameter VALUES (15, 'F01.03', 259, 'DC braking current', 0, 1000, 300, '0.1', '0.0%', '100.0%', '30.0%', 0, '', 'DC braking current. Range 0.0% to 100.0%, factory setting 30.0%.');
INSERT INTO Parameter VALUES (16, 'F01.04', 260, 'DC braking time at stop', 0, 300, 0, '0.1', '0.0s', '30.0s', '0.0s', 0, '', 'DC braking time at stop. Range 0.0s to 30.0s, factory setting 0.0s.');
INSERT INTO Parameter VALUES (17, 'F01.05', 261, 'Jog frequency', 0, 5000, 500, '0.01', '0.00Hz', '50.00Hz', '5.00Hz', 0, '', 'Jog frequency. Range 0.00Hz to 50.00Hz, factory setting 5.00Hz.');
INSERT INTO Parameter VALUES (18, 'F01.06', 262, 'Restart after power loss', 0, 1, 0, '1', '0', '1', '0', 0, '', 'Restart after power loss. Choices: 0: Disabled; 1: Enabled. Factory setting: 0 (Disabled).');

-- F02 Motor and V/f
INSERT INTO Parameter VALUES (19, 'F02.00', 512, 'Motor rated power', 1, 220, 22, '0.1', '0.1kW', '22.0kW', '2.2kW', 0, '', 'Motor rated power. Range 0.1kW to 22.0kW, factory setting 2.2kW.');
INSERT INTO Parameter VALUES (20, 'F02.01', 513, 'Motor rated voltage', 1, 480, 380, '1', '1V', '480V', '380V', 0, '', 'Motor rated voltage. Range 1V to 480V, factory setting 380V.');
INSERT INTO Parameter VALUES (21, 'F02.02', 514, 'Motor rated current', 1, 6000, 510, '0.01', '0.01A', '60.00A', '5.10A', 0, '', 'Motor rated current. Range 0.01A to 60.00A, factory setting 5.10A.');
INSERT INTO Parameter VALUES (22, 'F02.03', 515, 'Motor rated frequency', 100, 40000, 5000, '0.01', '1.00Hz', '400.00Hz', '50.00Hz', 0, '', 'Motor rated frequency. Range 1.00Hz to 400.00Hz, factory setting 50.00Hz.');
INSERT INTO Parameter VALUES (23, 'F02.04', 516, 'Motor rated speed', 1, 24000, 1430, '1', '1rpm', '24000rpm', '1430rpm', 0, '', 'Motor rated speed. Range 1rpm to 24000rpm, factory setting 1430rpm.');
INSERT INTO Parameter VALUES (24, 'F02.05', 517, 'V/f curve', 0, 1, 0, '1', '0', '1', '0', 0, '', 'V/f curve. Choices: 0: Straight line; 1: Square (fans and pumps). Factory setting: 0 (Straight line).');
INSERT INTO Parameter VALUES (25, 'F02.06', 518, 'Torque boost', 0, 300, 30, '0.1', '0.0%', '30.0%', '3.0%', 0, '', 'Torque boost. Range 0.0% to 30.0%, factory setting 3.0%.');
INSERT INTO Parameter VALUES (26, 'F02.07', 519, 'Slip compensation gain', 0, 2000, 0, '0.1', '0.0%', '200.0%', '0.0%', 0, '', 'Slip compensation gain. Range 0.0% to 200.0%, factory setting 0.0%.');
INSERT INTO Parameter VALUES (27, 'F02.08', 520, 'Motor overload protection', 0, 1, 1, '1', '0', '1', '1', 0, '', 'Motor overload protection. Choices: 0: Disabled; 1: Enabled. Factory setting: 1 (Enabled).');

-- F03 Inputs and outputs
INSERT INTO Parameter VALUES (28, 'F03.00', 768, 'DI1 function', 0, 8, 1, '1', '0', '8', '1', 0, '', 'DI1 function. Choices: 0: No function; 1: Forward run; 2: Reverse run; 3: Forward jog; 4: Coast to stop; 5: Fault reset; 6: Multi-speed bit 1; 7: Multi-speed bit 2; 8: External fault. Factory setting: 1 (Forward run).');
INSERT INTO Parameter VALUES (29, 'F03.01', 769, 'DI2 function', 0, 8, 2, '1', '0', '8', '2', 0, '', 'DI2 function. Choices: 0: No function; 1: Forward run; 2: Reverse run; 3: Forward jog; 4: Coast to stop; 5: Fault reset; 6: Multi-speed bit 1; 7: Multi-speed bit 2; 8: External fault. Factory setting: 2 (Reverse run).');
INSERT INTO Parameter VALUES (30, 'F03.02', 770, 'DI3 function', 0, 8, 5, '1', '0', '8', '5', 0, '', 'DI3 function. Choices: 0: No function; 1: Forward run; 2: Reverse run; 3: Forward jog; 4: Coast to stop; 5: Fault reset; 6: Multi-speed bit 1; 7: Multi-speed bit 2; 8: External fault. Factory setting: 5 (Fault reset).');
INSERT INTO Parameter VALUES (31, 'F03.03', 771, 'DI4 function', 0, 8, 6, '1', '0', '8', '6', 0, '', 'DI4 function. Choices: 0: No function; 1: Forward run; 2: Reverse run; 3: Forward jog; 4: Coast to stop; 5: Fault reset; 6: Multi-speed bit 1; 7: Multi-speed bit 2; 8: External fault. Factory setting: 6 (Multi-speed bit 1).');
INSERT INTO Parameter VALUES (32, 'F03.04', 772, 'AI minimum input', 0, 1000, 0, '0.01', '0.00V', '10.00V', '0.00V', 0, '', 'AI minimum input. Range 0.00V to 10.00V, factory setting 0.00V.');
INSERT INTO Parameter VALUES (33, 'F03.05', 773, 'AI maximum input', 0, 1000, 1000, '0.01', '0.00V', '10.00V', '10.00V', 0, '', 'AI maximum input. Range 0.00V to 10.00V, factory setting 10.00V.');
INSERT INTO Parameter VALUES (34, 'F03.06', 774, 'Relay function', 0, 4, 2, '1', '0', '4', '2', 0, '', 'Relay function. Choices: 0: No output; 1: Running; 2: Fault output; 3: Frequency reached; 4: Ready to run. Factory setting: 2 (Fault output).');
INSERT INTO Parameter VALUES (35, 'F03.07', 775, 'AO function', 0, 2, 0, '1', '0', '2', '0', 0, '', 'AO function. Choices: 0: Output frequency; 1: Output current; 2: Output voltage. Factory setting: 0 (Output frequency).');
INSERT INTO Parameter VALUES (36, 'F03.08', 776, 'DI active level', 0, 15, 0, '2', '00', '0F', '00', 0, 'Bit n: DIn+1 active low', 'DI active level. Range 00 to 0F, factory setting 00.');

-- F04 Multi-speed and PID
INSERT INTO Parameter VALUES (37, 'F04.00', 1024, 'Multi-speed 1', 0, 40000, 1000, '0.01', '0.00Hz', '400.00Hz', '10.00Hz', 0, '', 'Multi-speed 1. Range 0.00Hz to 400.00Hz, factory setting 10.00Hz.');
INSERT INTO Parameter VALUES (38, 'F04.01', 1025, 'Multi-speed 2', 0, 40000, 2000, '0.01', '0.00Hz', '400.00Hz', '20.00Hz', 0, '', 'Multi-speed 2. Range 0.00Hz to 400.00Hz, factory setting 20.00Hz.');
INSERT INTO Parameter VALUES (39, 'F04.02', 1026, 'Multi-speed 3', 0, 40000, 3000, '0.01', '0.00Hz', '400.00Hz', '30.00Hz', 0, '', 'Multi-speed 3. Range 0.00Hz to 400.00Hz, factory setting 30.00Hz.');
INSERT INTO Parameter VALUES (40, 'F04.03', 1027, 'PID control', 0, 1, 0, '1', '0', '1', '0', 0, '', 'PID control. Choices: 0: Disabled; 1: Enabled. Factory setting: 0 (Disabled).');
INSERT INTO Parameter VALUES (41, 'F04.04', 1028, 'PID digital setpoint', 0, 1000, 500, '0.1', '0.0%', '100.0%', '50.0%', 0, '', 'PID digital setpoint. Range 0.0% to 100.0%, factory setting 50.0%.');
INSERT INTO Parameter VALUES (42, 'F04.05', 1029, 'Proportional gain', 0, 10000, 500, '0.001', '0.000', '10.000', '0.500', 0, '', 'Proportional gain. Range 0.000 to 10.000, factory setting 0.500.');
INSERT INTO Parameter VALUES (43, 'F04.06', 1030, 'Integral time', 1, 10000, 200, '0.01', '0.01s', '100.00s', '2.00s', 0, '', 'Integral time. Range 0.01s to 100.00s, factory setting 2.00s.');

-- F05 Communication and display
INSERT INTO Parameter VALUES (44, 'F05.00', 1280, 'Baud rate', 0, 3, 1, '1', '0', '3', '1', 0, '', 'Baud rate. Choices: 0: 4800 bit/s; 1: 9600 bit/s; 2: 19200 bit/s; 3: 38400 bit/s. Factory setting: 1 (9600 bit/s).');
INSERT INTO Parameter VALUES (45, 'F05.01', 1281, 'Data format', 0, 3, 0, '1', '0', '3', '0', 0, '', 'Data format. Choices: 0: 8-N-2; 1: 8-E-1; 2: 8-O-1; 3: 8-N-1. Factory setting: 0 (8-N-2).');
INSERT INTO Parameter VALUES (46, 'F05.02', 1282, 'Station address', 1, 247, 1, '1', '1', '247', '1', 0, '', 'Station address. Range 1 to 247, factory setting 1.');
INSERT INTO Parameter VALUES (47, 'F05.03', 1283, 'Communication timeout', 0, 600, 0, '0.1', '0.0s', '60.0s', '0.0s', 0, '0.0: no timeout check', 'Communication timeout. Range 0.0s to 60.0s, factory setting 0.0s.');
INSERT INTO Parameter VALUES (48, 'F05.04', 1284, 'Running display parameters', 0, 65535, 7, '4', '0000', 'FFFF', '0007', 0, '', 'Running display parameters. Range 0000 to FFFF, factory setting 0007.');
INSERT INTO Parameter VALUES (49, 'F05.05', 1285, 'Software version', 0, 25443, 258, '6', '00.00', '63.99', '01.02', 0, 'Read only', 'Software version. Range 00.00 to 63.99, factory setting 01.02. Read only: the drive sets this value.');
INSERT INTO Parameter VALUES (50, 'F05.06', 1286, 'Latest fault type', 0, 8, 0, '1', '0', '8', '0', 0, 'Read only', 'Latest fault type. Choices: 0: No fault; 1: Overcurrent; 2: Overvoltage; 3: Undervoltage; 4: Drive overload; 5: Motor overload; 6: Overheat; 7: External fault; 8: Communication fault. Factory setting: 0 (No fault).');

-- Choices of the selection parameters, in the order of their values (0, 1, ...).
INSERT INTO SelectList VALUES (1, 0, 'F00.00', 0, 'Keypad');
INSERT INTO SelectList VALUES (2, 0, 'F00.00', 1, 'Terminals');
INSERT INTO SelectList VALUES (3, 0, 'F00.00', 2, 'Communication');
INSERT INTO SelectList VALUES (4, 1, 'F00.01', 0, 'Keypad digital setting');
INSERT INTO SelectList VALUES (5, 1, 'F00.01', 1, 'Keypad potentiometer');
INSERT INTO SelectList VALUES (6, 1, 'F00.01', 2, 'AI');
INSERT INTO SelectList VALUES (7, 1, 'F00.01', 3, 'Multi-speed');
INSERT INTO SelectList VALUES (8, 1, 'F00.01', 4, 'Communication');
INSERT INTO SelectList VALUES (9, 8, 'F00.08', 0, 'Forward');
INSERT INTO SelectList VALUES (10, 8, 'F00.08', 1, 'Reverse');
INSERT INTO SelectList VALUES (11, 8, 'F00.08', 2, 'Reverse disabled');
INSERT INTO SelectList VALUES (12, 10, 'F00.10', 0, 'No operation');
INSERT INTO SelectList VALUES (13, 10, 'F00.10', 1, 'Restore factory settings');
INSERT INTO SelectList VALUES (14, 10, 'F00.10', 2, 'Clear fault records');
INSERT INTO SelectList VALUES (15, 256, 'F01.00', 0, 'Direct start');
INSERT INTO SelectList VALUES (16, 256, 'F01.00', 1, 'DC braking, then start');
INSERT INTO SelectList VALUES (17, 258, 'F01.02', 0, 'Ramp to stop');
INSERT INTO SelectList VALUES (18, 258, 'F01.02', 1, 'Coast to stop');
INSERT INTO SelectList VALUES (19, 262, 'F01.06', 0, 'Disabled');
INSERT INTO SelectList VALUES (20, 262, 'F01.06', 1, 'Enabled');
INSERT INTO SelectList VALUES (21, 517, 'F02.05', 0, 'Straight line');
INSERT INTO SelectList VALUES (22, 517, 'F02.05', 1, 'Square (fans and pumps)');
INSERT INTO SelectList VALUES (23, 520, 'F02.08', 0, 'Disabled');
INSERT INTO SelectList VALUES (24, 520, 'F02.08', 1, 'Enabled');
INSERT INTO SelectList VALUES (25, 768, 'F03.00', 0, 'No function');
INSERT INTO SelectList VALUES (26, 768, 'F03.00', 1, 'Forward run');
INSERT INTO SelectList VALUES (27, 768, 'F03.00', 2, 'Reverse run');
INSERT INTO SelectList VALUES (28, 768, 'F03.00', 3, 'Forward jog');
INSERT INTO SelectList VALUES (29, 768, 'F03.00', 4, 'Coast to stop');
INSERT INTO SelectList VALUES (30, 768, 'F03.00', 5, 'Fault reset');
INSERT INTO SelectList VALUES (31, 768, 'F03.00', 6, 'Multi-speed bit 1');
INSERT INTO SelectList VALUES (32, 768, 'F03.00', 7, 'Multi-speed bit 2');
INSERT INTO SelectList VALUES (33, 768, 'F03.00', 8, 'External fault');
INSERT INTO SelectList VALUES (34, 769, 'F03.01', 0, 'No function');
INSERT INTO SelectList VALUES (35, 769, 'F03.01', 1, 'Forward run');
INSERT INTO SelectList VALUES (36, 769, 'F03.01', 2, 'Reverse run');
INSERT INTO SelectList VALUES (37, 769, 'F03.01', 3, 'Forward jog');
INSERT INTO SelectList VALUES (38, 769, 'F03.01', 4, 'Coast to stop');
INSERT INTO SelectList VALUES (39, 769, 'F03.01', 5, 'Fault reset');
INSERT INTO SelectList VALUES (40, 769, 'F03.01', 6, 'Multi-speed bit 1');
INSERT INTO SelectList VALUES (41, 769, 'F03.01', 7, 'Multi-speed bit 2');
INSERT INTO SelectList VALUES (42, 769, 'F03.01', 8, 'External fault');
INSERT INTO SelectList VALUES (43, 770, 'F03.02', 0, 'No function');
INSERT INTO SelectList VALUES (44, 770, 'F03.02', 1, 'Forward run');
INSERT INTO SelectList VALUES (45, 770, 'F03.02', 2, 'Reverse run');
INSERT INTO SelectList VALUES (46, 770, 'F03.02', 3, 'Forward jog');
INSERT INTO SelectList VALUES (47, 770, 'F03.02', 4, 'Coast to stop');
INSERT INTO SelectList VALUES (48, 770, 'F03.02', 5, 'Fault reset');
INSERT INTO SelectList VALUES (49, 770, 'F03.02', 6, 'Multi-speed bit 1');
INSERT INTO SelectList VALUES (50, 770, 'F03.02', 7, 'Multi-speed bit 2');
INSERT INTO SelectList VALUES (51, 770, 'F03.02', 8, 'External fault');
INSERT INTO SelectList VALUES (52, 771, 'F03.03', 0, 'No function');
INSERT INTO SelectList VALUES (53, 771, 'F03.03', 1, 'Forward run');
INSERT INTO SelectList VALUES (54, 771, 'F03.03', 2, 'Reverse run');
INSERT INTO SelectList VALUES (55, 771, 'F03.03', 3, 'Forward jog');
INSERT INTO SelectList VALUES (56, 771, 'F03.03', 4, 'Coast to stop');
INSERT INTO SelectList VALUES (57, 771, 'F03.03', 5, 'Fault reset');
INSERT INTO SelectList VALUES (58, 771, 'F03.03', 6, 'Multi-speed bit 1');
INSERT INTO SelectList VALUES (59, 771, 'F03.03', 7, 'Multi-speed bit 2');
INSERT INTO SelectList VALUES (60, 771, 'F03.03', 8, 'External fault');
INSERT INTO SelectList VALUES (61, 774, 'F03.06', 0, 'No output');
INSERT INTO SelectList VALUES (62, 774, 'F03.06', 1, 'Running');
INSERT INTO SelectList VALUES (63, 774, 'F03.06', 2, 'Fault output');
INSERT INTO SelectList VALUES (64, 774, 'F03.06', 3, 'Frequency reached');
INSERT INTO SelectList VALUES (65, 774, 'F03.06', 4, 'Ready to run');
INSERT INTO SelectList VALUES (66, 775, 'F03.07', 0, 'Output frequency');
INSERT INTO SelectList VALUES (67, 775, 'F03.07', 1, 'Output current');
INSERT INTO SelectList VALUES (68, 775, 'F03.07', 2, 'Output voltage');
INSERT INTO SelectList VALUES (69, 1027, 'F04.03', 0, 'Disabled');
INSERT INTO SelectList VALUES (70, 1027, 'F04.03', 1, 'Enabled');
INSERT INTO SelectList VALUES (71, 1280, 'F05.00', 0, '4800 bit/s');
INSERT INTO SelectList VALUES (72, 1280, 'F05.00', 1, '9600 bit/s');
INSERT INTO SelectList VALUES (73, 1280, 'F05.00', 2, '19200 bit/s');
INSERT INTO SelectList VALUES (74, 1280, 'F05.00', 3, '38400 bit/s');
INSERT INTO SelectList VALUES (75, 1281, 'F05.01', 0, '8-N-2');
INSERT INTO SelectList VALUES (76, 1281, 'F05.01', 1, '8-E-1');
INSERT INTO SelectList VALUES (77, 1281, 'F05.01', 2, '8-O-1');
INSERT INTO SelectList VALUES (78, 1281, 'F05.01', 3, '8-N-1');
INSERT INTO SelectList VALUES (79, 1286, 'F05.06', 0, 'No fault');
INSERT INTO SelectList VALUES (80, 1286, 'F05.06', 1, 'Overcurrent');
INSERT INTO SelectList VALUES (81, 1286, 'F05.06', 2, 'Overvoltage');
INSERT INTO SelectList VALUES (82, 1286, 'F05.06', 3, 'Undervoltage');
INSERT INTO SelectList VALUES (83, 1286, 'F05.06', 4, 'Drive overload');
INSERT INTO SelectList VALUES (84, 1286, 'F05.06', 5, 'Motor overload');
INSERT INTO SelectList VALUES (85, 1286, 'F05.06', 6, 'Overheat');
INSERT INTO SelectList VALUES (86, 1286, 'F05.06', 7, 'External fault');
INSERT INTO SelectList VALUES (87, 1286, 'F05.06', 8, 'Communication fault');

-- Monitor values.
INSERT INTO MonitorParam VALUES (1, 'Hz', 'Output frequency', 4096, '0.01');
INSERT INTO MonitorParam VALUES (2, 'Hz', 'Set frequency', 4097, '0.01');
INSERT INTO MonitorParam VALUES (3, 'A', 'Output current', 4098, '0.01');
INSERT INTO MonitorParam VALUES (4, 'V', 'Output voltage', 4099, '1');
INSERT INTO MonitorParam VALUES (5, 'V', 'DC bus voltage', 4100, '0.1');
INSERT INTO MonitorParam VALUES (6, '°C', 'Heat-sink temperature', 4104, '0.1');
INSERT INTO MonitorParam VALUES (7, '', 'Input terminals', 4105, '2');

-- State word bits (TestKind 1: bit set; 0: word equals Reference).
INSERT INTO StateWord VALUES (1, 8192, 'Running', 1, 1);
INSERT INTO StateWord VALUES (2, 8192, 'Reverse', 4, 1);
INSERT INTO StateWord VALUES (3, 8192, 'Ready', 8, 1);
INSERT INTO StateWord VALUES (4, 8192, 'Fault', 16, 1);

-- Alarm word: the register of the first row is polled; Number is the fault code.
INSERT INTO AlarmWord VALUES (1, 8193, 'Overcurrent', 1);
INSERT INTO AlarmWord VALUES (2, 8193, 'Overvoltage', 2);
INSERT INTO AlarmWord VALUES (3, 8193, 'Undervoltage', 3);
INSERT INTO AlarmWord VALUES (4, 8193, 'Drive overload', 4);
INSERT INTO AlarmWord VALUES (5, 8193, 'Motor overload', 5);
INSERT INTO AlarmWord VALUES (6, 8193, 'Overheat', 6);
INSERT INTO AlarmWord VALUES (7, 8193, 'External fault', 7);
INSERT INTO AlarmWord VALUES (8, 8193, 'Communication fault', 8);

-- Run commands: the value is written to the command register.
INSERT INTO OperateWord VALUES (1, 8448, 'Forward', 1);
INSERT INTO OperateWord VALUES (2, 8448, 'Reverse', 2);
INSERT INTO OperateWord VALUES (3, 8448, 'Jog', 3);
INSERT INTO OperateWord VALUES (4, 8448, 'Stop', 6);
INSERT INTO OperateWord VALUES (5, 8448, 'Reset', 7);

-- Settings written from the monitor area.
INSERT INTO SelfDef VALUES (1, 'Frequency setpoint', 8449, 0, 40000, 0, '0.01');
INSERT INTO SelfDef VALUES (2, 'Acceleration time', 6, 0, 36000, 0, '0.1');
INSERT INTO SelfDef VALUES (3, 'Deceleration time', 7, 0, 36000, 0, '0.1');
COMMIT;
