-- Step 4 of the upgrade needs the column Attendance, which this file lacks.
CREATE TABLE [STUDENT_ATTENDANCE] ( [StudentID] INTEGER NOT NULL, [Date] TIMESTAMP NOT NULL, [ClassID] INTEGER );
.read v3_tables.sql
.read v3_rows.sql
INSERT INTO STUDENT_ATTENDANCE VALUES (1, '2021-03-04', 1);
