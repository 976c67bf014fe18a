-- The rolls' two coded identifications and the lookup by serial number (the
-- sales area's reel workbook), for an installation made before them, as in
-- 15_verticals.sql.
ALTER TABLE proizv_pm
  ADD COLUMN IF NOT EXISTS barcode1 VARCHAR(20) NOT NULL DEFAULT '',
  ADD COLUMN IF NOT EXISTS barcode2 VARCHAR(20) NOT NULL DEFAULT '',
  ADD INDEX IF NOT EXISTS proizv_pm_serialno (knig, client, serialno);
