-- KS300 AC servo drive, Kestrel Motion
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
INSERT INTO OverView VALUES (0, 'P00', 'Basic settings', 0);
INSERT INTO OverView VALUES (1, 'P01', 'Gains', 0);
INSERT INTO OverView VALUES (2, 'P02', 'Position control', 0);
INSERT INTO OverView VALUES (3, 'P03', 'Speed and torque', 0);
INSERT INTO OverView VALUES (4, 'P04', 'Terminals', 0);
INSERT INTO OverView VALUES (5, 'P05', 'Communication and information', 0);

-- P00 Basic settings
INSERT INTO Parameter VALUES (1, 'P00.00', 0, 'Control mode', 0, 4, 0, '1', '0', '4', '0', 0, '', 'Control mode. Choices: 0: Position; 1: Speed; 2: Torque; 3: Position/speed; 4: Speed/torque. Factory setting: 0 (Position).');
INSERT INTO Parameter VALUES (2, 'P00.01', 1, 'Rotation direction', 0, 1, 0, '1', '0', '1', '0', 0, '', 'Rotation direction. Choices: 0: Counter-clockwise is forward; 1: Clockwise is forward. Factory setting: 0 (Counter-clockwise is forward).');
INSERT INTO Parameter VALUES (3, 'P00.02', 2, 'Motor code', 0, 65535, 769, '4', '0000', 'FFFF', '0301', 0, 'See the motor nameplate', 'Motor code. Range 0000 to FFFF, factory setting 0301.');
INSERT INTO Parameter VALUES (4, 'P00.03', 3, 'Absolute encoder mode', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Absolute encoder mode. Choices: 0: Incremental; 1: Single-turn absolute; 2: Multi-turn absolute. Factory setting: 0 (Incremental).');
INSERT INTO Parameter VALUES (5, 'P00.04', 4, 'Overtravel stop time', 0, 10000, 100, '0.001', '0.000s', '10.000s', '0.100s', 0, '', 'Overtravel stop time. Range 0.000s to 10.000s, factory setting 0.100s.');
INSERT INTO Parameter VALUES (6, 'P00.05', 5, 'Dynamic brake at stop', 0, 1, 1, '1', '0', '1', '1', 0, '', 'Dynamic brake at stop. Choices: 0: Disabled; 1: Enabled. Factory setting: 1 (Enabled).');
INSERT INTO Parameter VALUES (7, 'P00.06', 6, 'Braking resistor power', 0, 10000, 400, '0.1', '0.0W', '1000.0W', '40.0W', 0, '', 'Braking resistor power. Range 0.0W to 1000.0W, factory setting 40.0W.');
INSERT INTO Parameter VALUES (8, 'P00.07', 7, 'Braking resistor value', 1, 1000, 50, '1', '1Ω', '1000Ω', '50Ω', 0, '', 'Braking resistor value. Range 1Ω to 1000Ω, factory setting 50Ω.');

-- P01 Gains
INSERT INTO Parameter VALUES (9, 'P01.00', 256, 'Position loop gain', 10, 20000, 480, '0.1', '1.0/s', '2000.0/s', '48.0/s', 0, '', 'Position loop gain. Range 1.0/s to 2000.0/s, factory setting 48.0/s.');
INSERT INTO Parameter VALUES (10, 'P01.01', 257, 'Speed loop gain', 10, 20000, 270, '0.1', '1.0Hz', '2000.0Hz', '27.0Hz', 0, '', 'Speed loop gain. Range 1.0Hz to 2000.0Hz, factory setting 27.0Hz.');
INSERT INTO Parameter VALUES (11, 'P01.02', 258, 'Speed loop integral time', 15, 51200, 2130, '0.01', '0.15ms', '512.00ms', '21.30ms', 0, '', 'Speed loop integral time. Range 0.15ms to 512.00ms, factory setting 21.30ms.');
INSERT INTO Parameter VALUES (12, 'P01.03', 259, 'Torque filter time', 0, 3000, 79, '0.01', '0.00ms', '30.00ms', '0.79ms', 0, '', 'Torque filter time. Range 0.00ms to 30.00ms, factory setting 0.79ms.');
INSERT INTO Parameter VALUES (13, 'P01.04', 260, 'Position loop gain 2', 10, 20000, 570, '0.1', '1.0/s', '2000.0/s', '57.0/s', 0, '', 'Position loop gain 2. Range 1.0/s to 2000.0/s, factory setting 57.0/s.');
INSERT INTO Parameter VALUES (14, 'P01.05', 261, 'Speed loop gain 2', 10, 20000, 270, '0.1', '1.0Hz', '2000.0Hz', '27.0Hz', 0, '', 'Speed loop gain 2. Range 1.0Hz to 2000.0Hz, factory setting 27.0Hz.');
INSERT INTO Parameter VALUES (15, 'P01.06', 262, 'Gain switching', 0, 3, 0, '1', '0', '3', '0', 0, '', 'Gain switching. Choices: 0: Gain 1 only; 1: By DI; 2: By position deviation; 3: By speed command. Factory setting: 0 (Gain 1 only).');
INSERT INTO Parameter VALUES (16, 'P01.07', 263, 'Load inertia ratio', 0, 12000, 100, '0.01', '0.00times', '120.00times', '1.00times', 0, '', 'Load inertia ratio. Range 0.00times to 120.00times, factory setting 1.00times.');
INSERT INTO Parameter VALUES (17, 'P01.08', 264, 'Auto-tuning mode', 0, 2, 1, '1', '0', '2', '1', 0, '', 'Auto-tuning mode. Choices: 0: Manual; 1: Standard; 2: Positioning. Factory setting: 1 (Standard).');
INSERT INTO Parameter VALUES (18, 'P01.09', 265, 'Machine rigidity', 0, 31, 12, '1', '0', '31', '12', 0, '', 'Machine rigidity. Range 0 to 31, factory setting 12.');

-- P02 Position control
INSERT INTO Parameter VALUES (19, 'P02.00', 512, 'Position command source', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Position command source. Choices: 0: Pulse input; 1: Internal positions; 2: Communication. Factory setting: 0 (Pulse input).');
INSERT INTO Parameter VALUES (20, 'P02.01', 513, 'Pulse input form', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Pulse input form. Choices: 0: Pulse + direction; 1: CW/CCW; 2: A/B quadrature. Factory setting: 0 (Pulse + direction).');
INSERT INTO Parameter VALUES (21, 'P02.02', 514, 'Electronic gear numerator', 1, 65535, 1, '1', '1', '65535', '1', 0, '', 'Electronic gear numerator. Range 1 to 65535, factory setting 1.');
INSERT INTO Parameter VALUES (22, 'P02.03', 515, 'Electronic gear denominator', 1, 65535, 1, '1', '1', '65535', '1', 0, '', 'Electronic gear denominator. Range 1 to 65535, factory setting 1.');
INSERT INTO Parameter VALUES (23, 'P02.04', 516, 'Positioning complete range', 0, 65535, 7, '1', '0pulses', '65535pulses', '7pulses', 0, '', 'Positioning complete range. Range 0pulses to 65535pulses, factory setting 7pulses.');
INSERT INTO Parameter VALUES (24, 'P02.05', 517, 'Position deviation limit', 0, 65535, 30000, '1', '0pulses', '65535pulses', '30000pulses', 0, '', 'Position deviation limit. Range 0pulses to 65535pulses, factory setting 30000pulses.');
INSERT INTO Parameter VALUES (25, 'P02.06', 518, 'Position command filter', 0, 10000, 0, '0.1', '0.0ms', '1000.0ms', '0.0ms', 0, '', 'Position command filter. Range 0.0ms to 1000.0ms, factory setting 0.0ms.');
INSERT INTO Parameter VALUES (26, 'P02.07', 519, 'Pulses per motor revolution', 0, 65535, 10000, '1', '0pulses', '65535pulses', '10000pulses', 0, '', 'Pulses per motor revolution. Range 0pulses to 65535pulses, factory setting 10000pulses.');

-- P03 Speed and torque
INSERT INTO Parameter VALUES (27, 'P03.00', 768, 'Speed command source', 0, 2, 0, '1', '0', '2', '0', 0, '', 'Speed command source. Choices: 0: Internal speed; 1: AI1; 2: Communication. Factory setting: 0 (Internal speed).');
INSERT INTO Parameter VALUES (28, 'P03.01', 769, 'Internal speed 1', 0, 6000, 100, '1', '0rpm', '6000rpm', '100rpm', 0, '', 'Internal speed 1. Range 0rpm to 6000rpm, factory setting 100rpm.');
INSERT INTO Parameter VALUES (29, 'P03.02', 770, 'Internal speed 2', 0, 6000, 500, '1', '0rpm', '6000rpm', '500rpm', 0, '', 'Internal speed 2. Range 0rpm to 6000rpm, factory setting 500rpm.');
INSERT INTO Parameter VALUES (30, 'P03.03', 771, 'Maximum speed', 0, 6000, 3000, '1', '0rpm', '6000rpm', '3000rpm', 0, '', 'Maximum speed. Range 0rpm to 6000rpm, factory setting 3000rpm.');
INSERT INTO Parameter VALUES (31, 'P03.04', 772, 'Acceleration ramp', 0, 65535, 0, '0.001', '0.000s', '65.535s', '0.000s', 0, '', 'Acceleration ramp. Range 0.000s to 65.535s, factory setting 0.000s.');
INSERT INTO Parameter VALUES (32, 'P03.05', 773, 'Deceleration ramp', 0, 65535, 0, '0.001', '0.000s', '65.535s', '0.000s', 0, '', 'Deceleration ramp. Range 0.000s to 65.535s, factory setting 0.000s.');
INSERT INTO Parameter VALUES (33, 'P03.06', 774, 'Zero-speed clamp level', 0, 6000, 10, '1', '0rpm', '6000rpm', '10rpm', 0, '', 'Zero-speed clamp level. Range 0rpm to 6000rpm, factory setting 10rpm.');
INSERT INTO Parameter VALUES (34, 'P03.07', 775, 'Forward torque limit', 0, 3000, 3000, '0.1', '0.0%', '300.0%', '300.0%', 0, '', 'Forward torque limit. Range 0.0% to 300.0%, factory setting 300.0%.');
INSERT INTO Parameter VALUES (35, 'P03.08', 776, 'Reverse torque limit', 0, 3000, 3000, '0.1', '0.0%', '300.0%', '300.0%', 0, '', 'Reverse torque limit. Range 0.0% to 300.0%, factory setting 300.0%.');
INSERT INTO Parameter VALUES (36, 'P03.09', 777, 'Speed reached band', 0, 1000, 50, '0.1', '0.0%', '100.0%', '5.0%', 0, '', 'Speed reached band. Range 0.0% to 100.0%, factory setting 5.0%.');

-- P04 Terminals
INSERT INTO Parameter VALUES (37, 'P04.00', 1024, 'DI1 function', 0, 6, 1, '1', '0', '6', '1', 0, '', 'DI1 function. Choices: 0: No function; 1: Servo on; 2: Alarm reset; 3: Forward overtravel; 4: Reverse overtravel; 5: Zero clamp; 6: Gain switch. Factory setting: 1 (Servo on).');
INSERT INTO Parameter VALUES (38, 'P04.01', 1025, 'DI2 function', 0, 6, 2, '1', '0', '6', '2', 0, '', 'DI2 function. Choices: 0: No function; 1: Servo on; 2: Alarm reset; 3: Forward overtravel; 4: Reverse overtravel; 5: Zero clamp; 6: Gain switch. Factory setting: 2 (Alarm reset).');
INSERT INTO Parameter VALUES (39, 'P04.02', 1026, 'DO1 function', 0, 6, 1, '1', '0', '6', '1', 0, '', 'DO1 function. Choices: 0: No output; 1: Servo ready; 2: Positioning complete; 3: Speed reached; 4: Torque limit; 5: Alarm; 6: Brake release. Factory setting: 1 (Servo ready).');
INSERT INTO Parameter VALUES (40, 'P04.03', 1027, 'DO2 function', 0, 6, 5, '1', '0', '6', '5', 0, '', 'DO2 function. Choices: 0: No output; 1: Servo ready; 2: Positioning complete; 3: Speed reached; 4: Torque limit; 5: Alarm; 6: Brake release. Factory setting: 5 (Alarm).');
INSERT INTO Parameter VALUES (41, 'P04.04', 1028, 'DI active level', 0, 63, 0, '2', '00', '3F', '00', 0, 'Bit n: DIn+1 active low', 'DI active level. Range 00 to 3F, factory setting 00.');
INSERT INTO Parameter VALUES (42, 'P04.05', 1029, 'AI1 offset', 0, 10000, 0, '0.001', '0.000V', '10.000V', '0.000V', 0, '', 'AI1 offset. Range 0.000V to 10.000V, factory setting 0.000V.');
INSERT INTO Parameter VALUES (43, 'P04.06', 1030, 'AI1 speed gain', 0, 65535, 10000, '0.0001', '0.0000', '6.5535', '1.0000', 0, '', 'AI1 speed gain. Range 0.0000 to 6.5535, factory setting 1.0000.');

-- P05 Communication and information
INSERT INTO Parameter VALUES (44, 'P05.00', 1280, 'Station address', 1, 247, 1, '1', '1', '247', '1', 0, '', 'Station address. Range 1 to 247, factory setting 1.');
INSERT INTO Parameter VALUES (45, 'P05.01', 1281, 'Baud rate', 0, 4, 1, '1', '0', '4', '1', 0, '', 'Baud rate. Choices: 0: 9600 bit/s; 1: 19200 bit/s; 2: 38400 bit/s; 3: 57600 bit/s; 4: 115200 bit/s. Factory setting: 1 (19200 bit/s).');
INSERT INTO Parameter VALUES (46, 'P05.02', 1282, 'Data format', 0, 3, 0, '1', '0', '3', '0', 0, '', 'Data format. Choices: 0: 8-N-2; 1: 8-E-1; 2: 8-O-1; 3: 8-N-1. Factory setting: 0 (8-N-2).');
INSERT INTO Parameter VALUES (47, 'P05.03', 1283, 'Alarm behaviour', 0, 11111, 0, '5', '00000', '11111', '00000', 0, 'Digit n: 1 treats warning n as fault', 'Alarm behaviour. Range 00000 to 11111, factory setting 00000.');
INSERT INTO Parameter VALUES (48, 'P05.04', 1284, 'DSP software version', 0, 25443, 515, '6', '00.00', '63.99', '02.03', 0, 'Read only', 'DSP software version. Range 00.00 to 63.99, factory setting 02.03. Read only: the drive sets this value.');
INSERT INTO Parameter VALUES (49, 'P05.05', 1285, 'FPGA software version', 0, 25443, 257, '6', '00.00', '63.99', '01.01', 0, 'Read only', 'FPGA software version. Range 00.00 to 63.99, factory setting 01.01. Read only: the drive sets this value.');

-- Choices of the selection parameters, in the order of their values (0, 1, ...).
INSERT INTO SelectList VALUES (1, 0, 'P00.00', 0, 'Position');
INSERT INTO SelectList VALUES (2, 0, 'P00.00', 1, 'Speed');
INSERT INTO SelectList VALUES (3, 0, 'P00.00', 2, 'Torque');
INSERT INTO SelectList VALUES (4, 0, 'P00.00', 3, 'Position/speed');
INSERT INTO SelectList VALUES (5, 0, 'P00.00', 4, 'Speed/torque');
INSERT INTO SelectList VALUES (6, 1, 'P00.01', 0, 'Counter-clockwise is forward');
INSERT INTO SelectList VALUES (7, 1, 'P00.01', 1, 'Clockwise is forward');
INSERT INTO SelectList VALUES (8, 3, 'P00.03', 0, 'Incremental');
INSERT INTO SelectList VALUES (9, 3, 'P00.03', 1, 'Single-turn absolute');
INSERT INTO SelectList VALUES (10, 3, 'P00.03', 2, 'Multi-turn absolute');
INSERT INTO SelectList VALUES (11, 5, 'P00.05', 0, 'Disabled');
INSERT INTO SelectList VALUES (12, 5, 'P00.05', 1, 'Enabled');
INSERT INTO SelectList VALUES (13, 262, 'P01.06', 0, 'Gain 1 only');
INSERT INTO SelectList VALUES (14, 262, 'P01.06', 1, 'By DI');
INSERT INTO SelectList VALUES (15, 262, 'P01.06', 2, 'By position deviation');
INSERT INTO SelectList VALUES (16, 262, 'P01.06', 3, 'By speed command');
INSERT INTO SelectList VALUES (17, 264, 'P01.08', 0, 'Manual');
INSERT INTO SelectList VALUES (18, 264, 'P01.08', 1, 'Standard');
INSERT INTO SelectList VALUES (19, 264, 'P01.08', 2, 'Positioning');
INSERT INTO SelectList VALUES (20, 512, 'P02.00', 0, 'Pulse input');
INSERT INTO SelectList VALUES (21, 512, 'P02.00', 1, 'Internal positions');
INSERT INTO SelectList VALUES (22, 512, 'P02.00', 2, 'Communication');
INSERT INTO SelectList VALUES (23, 513, 'P02.01', 0, 'Pulse + direction');
INSERT INTO SelectList VALUES (24, 513, 'P02.01', 1, 'CW/CCW');
INSERT INTO SelectList VALUES (25, 513, 'P02.01', 2, 'A/B quadrature');
INSERT INTO SelectList VALUES (26, 768, 'P03.00', 0, 'Internal speed');
INSERT INTO SelectList VALUES (27, 768, 'P03.00', 1, 'AI1');
INSERT INTO SelectList VALUES (28, 768, 'P03.00', 2, 'Communication');
INSERT INTO SelectList VALUES (29, 1024, 'P04.00', 0, 'No function');
INSERT INTO SelectList VALUES (30, 1024, 'P04.00', 1, 'Servo on');
INSERT INTO SelectList VALUES (31, 1024, 'P04.00', 2, 'Alarm reset');
INSERT INTO SelectList VALUES (32, 1024, 'P04.00', 3, 'Forward overtravel');
INSERT INTO SelectList VALUES (33, 1024, 'P04.00', 4, 'Reverse overtravel');
INSERT INTO SelectList VALUES (34, 1024, 'P04.00', 5, 'Zero clamp');
INSERT INTO SelectList VALUES (35, 1024, 'P04.00', 6, 'Gain switch');
INSERT INTO SelectList VALUES (36, 1025, 'P04.01', 0, 'No function');
INSERT INTO SelectList VALUES (37, 1025, 'P04.01', 1, 'Servo on');
INSERT INTO SelectList VALUES (38, 1025, 'P04.01', 2, 'Alarm reset');
INSERT INTO SelectList VALUES (39, 1025, 'P04.01', 3, 'Forward overtravel');
INSERT INTO SelectList VALUES (40, 1025, 'P04.01', 4, 'Reverse overtravel');
INSERT INTO SelectList VALUES (41, 1025, 'P04.01', 5, 'Zero clamp');
INSERT INTO SelectList VALUES (42, 1025, 'P04.01', 6, 'Gain switch');
INSERT INTO SelectList VALUES (43, 1026, 'P04.02', 0, 'No output');
INSERT INTO SelectList VALUES (44, 1026, 'P04.02', 1, 'Servo ready');
INSERT INTO SelectList VALUES (45, 1026, 'P04.02', 2, 'Positioning complete');
INSERT INTO SelectList VALUES (46, 1026, 'P04.02', 3, 'Speed reached');
INSERT INTO SelectList VALUES (47, 1026, 'P04.02', 4, 'Torque limit');
INSERT INTO SelectList VALUES (48, 1026, 'P04.02', 5, 'Alarm');
INSERT INTO SelectList VALUES (49, 1026, 'P04.02', 6, 'Brake release');
INSERT INTO SelectList VALUES (50, 1027, 'P04.03', 0, 'No output');
INSERT INTO SelectList VALUES (51, 1027, 'P04.03', 1, 'Servo ready');
INSERT INTO SelectList VALUES (52, 1027, 'P04.03', 2, 'Positioning complete');
INSERT INTO SelectList VALUES (53, 1027, 'P04.03', 3, 'Speed reached');
INSERT INTO SelectList VALUES (54, 1027, 'P04.03', 4, 'Torque limit');
INSERT INTO SelectList VALUES (55, 1027, 'P04.03', 5, 'Alarm');
INSERT INTO SelectList VALUES (56, 1027, 'P04.03', 6, 'Brake release');
INSERT INTO SelectList VALUES (57, 1281, 'P05.01', 0, '9600 bit/s');
INSERT INTO SelectList VALUES (58, 1281, 'P05.01', 1, '19200 bit/s');
INSERT INTO SelectList VALUES (59, 1281, 'P05.01', 2, '38400 bit/s');
INSERT INTO SelectList VALUES (60, 1281, 'P05.01', 3, '57600 bit/s');
INSERT INTO SelectList VALUES (61, 1281, 'P05.01', 4, '115200 bit/s');
INSERT INTO SelectList VALUES (62, 1282, 'P05.02', 0, '8-N-2');
INSERT INTO SelectList VALUES (63, 1282, 'P05.02', 1, '8-E-1');
INSERT INTO SelectList VALUES (64, 1282, 'P05.02', 2, '8-O-1');
INSERT INTO SelectList VALUES (65, 1282, 'P05.02', 3, '8-N-1');

-- Monitor values.
INSERT INTO MonitorParam VALUES (1, 'rpm', 'Motor speed', 4096, '1');
INSERT INTO MonitorParam VALUES (2, 'rpm', 'Speed command', 4097, '1');
INSERT INTO MonitorParam VALUES (3, '%', 'Torque', 4098, '0.1');
INSERT INTO MonitorParam VALUES (4, 'A', 'Phase current', 4099, '0.01');
INSERT INTO MonitorParam VALUES (5, 'V', 'DC bus voltage', 4100, '0.1');
INSERT INTO MonitorParam VALUES (6, 'pulses', 'Position deviation', 4101, '1');
INSERT INTO MonitorParam VALUES (7, '', 'Encoder single-turn position', 4102, '4');
INSERT INTO MonitorParam VALUES (8, '%', 'Load ratio', 4103, '0.1');
INSERT INTO MonitorParam VALUES (9, '°C', 'Drive temperature', 4104, '0.1');
INSERT INTO MonitorParam VALUES (10, '', 'Input terminals', 4105, '2');

-- State word bits (TestKind 1: bit set; 0: word equals Reference).
INSERT INTO StateWord VALUES (1, 8192, 'Servo on', 1, 1);
INSERT INTO StateWord VALUES (2, 8192, 'Ready', 2, 1);
INSERT INTO StateWord VALUES (3, 8192, 'Positioning complete', 4, 1);
INSERT INTO StateWord VALUES (4, 8192, 'Speed reached', 8, 1);
INSERT INTO StateWord VALUES (5, 8192, 'Torque limit', 16, 1);
INSERT INTO StateWord VALUES (6, 8192, 'Alarm', 32, 1);

-- Alarm word: the register of the first row is polled; Number is the fault code.
INSERT INTO AlarmWord VALUES (1, 8193, 'Overcurrent', 1);
INSERT INTO AlarmWord VALUES (2, 8193, 'Overvoltage', 2);
INSERT INTO AlarmWord VALUES (3, 8193, 'Undervoltage', 3);
INSERT INTO AlarmWord VALUES (4, 8193, 'Overload', 4);
INSERT INTO AlarmWord VALUES (5, 8193, 'Encoder fault', 5);
INSERT INTO AlarmWord VALUES (6, 8193, 'Position deviation too large', 6);
INSERT INTO AlarmWord VALUES (7, 8193, 'Overspeed', 7);
INSERT INTO AlarmWord VALUES (8, 8193, 'Braking resistor overload', 8);
INSERT INTO AlarmWord VALUES (9, 8193, 'Drive overheat', 9);
INSERT INTO AlarmWord VALUES (10, 8193, 'Communication fault', 10);

-- Run commands: the value is written to the command register.
INSERT INTO OperateWord VALUES (1, 8448, 'Servo on', 1);
INSERT INTO OperateWord VALUES (2, 8448, 'Servo off', 2);
INSERT INTO OperateWord VALUES (3, 8448, 'Jog +', 3);
INSERT INTO OperateWord VALUES (4, 8448, 'Jog -', 4);
INSERT INTO OperateWord VALUES (5, 8448, 'Reset', 7);

-- Settings written from the monitor area.
INSERT INTO SelfDef VALUES (1, 'Speed command', 8449, 0, 6000, 0, '1');
INSERT INTO SelfDef VALUES (2, 'Torque command', 8450, 0, 3000, 0, '0.1');
INSERT INTO SelfDef VALUES (3, 'Jog speed', 8451, 0, 1000, 0, '1');
COMMIT;
