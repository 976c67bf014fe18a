-- An employee's deductions across payrolls (the payroll windows' views of
-- his deduction rows and loans) are read by his key and year, for an
-- installation made before the index, as in 05_payroll.sql.
ALTER TABLE pl_odbitok2 ADD INDEX IF NOT EXISTS pl_odbitok2_employee (csifra, godina);
