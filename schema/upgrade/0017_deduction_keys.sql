-- A deduction kind of the later payroll is keyed by its month's key
-- (platan1.vrska, 32 characters) and the kind's number: the keys of the
-- kinds and of their rows take that room, as in 05_payroll.sql.
ALTER TABLE pl_odbitok1 MODIFY vrska VARCHAR(32) NOT NULL DEFAULT '', MODIFY vrska2 VARCHAR(45) NOT NULL DEFAULT '';
ALTER TABLE pl_odbitok2 MODIFY vrska VARCHAR(32) NOT NULL DEFAULT '', MODIFY vrska2 VARCHAR(45) NOT NULL DEFAULT '';
