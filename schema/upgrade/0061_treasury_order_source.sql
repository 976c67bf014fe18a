-- The transfer that wrote a treasury order (the service contracts' payment
-- orders), for an installation made before it, as in 06_money.sql.
ALTER TABLE tris_trans2 ADD COLUMN IF NOT EXISTS izvor VARCHAR(24) NOT NULL DEFAULT '';
