-- The rolls' reel data and reel number (the export sub-tab's reel workbook),
-- for an installation made before them, as in 15_verticals.sql.
ALTER TABLE proizv_pm
  ADD COLUMN IF NOT EXISTS reeldata VARCHAR(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS reelnumber VARCHAR(20) NOT NULL DEFAULT '';
