-- The municipalities' coordinates, which the analysis files carry, for an
-- installation made before them, as in 01_shell.sql.
ALTER TABLE opstini ADD COLUMN IF NOT EXISTS latitude DECIMAL(9,6) NULL, ADD COLUMN IF NOT EXISTS longitude DECIMAL(9,6) NULL;
