-- The store's own lock rows (data/numbers.h), one per list of files that
-- several workstations may upload into at once.
CREATE TABLE IF NOT EXISTS lock_rows (
  name VARCHAR(191) NOT NULL,
  last_no BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
