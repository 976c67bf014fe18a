-- The central bank's currency list beside its rates, for an installation
-- made before it, as in 01_shell.sql.
CREATE TABLE IF NOT EXISTS knbm0 (
  oznaka VARCHAR(5) NOT NULL,
  valuta VARCHAR(5) NOT NULL DEFAULT '',
  drzava VARCHAR(40) NOT NULL DEFAULT '',
  nazivmak VARCHAR(40) NOT NULL DEFAULT '',
  PRIMARY KEY (oznaka)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
