-- The rows of the annual income returns, for an installation made before
-- them, as in 05_payroll.sql.
CREATE TABLE IF NOT EXISTS pdd_gi (
  idpdd_gi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  gioz INT NOT NULL DEFAULT 0,
  vid VARCHAR(5) NOT NULL DEFAULT '',
  kod VARCHAR(8) NOT NULL DEFAULT '',
  godmes VARCHAR(10) NOT NULL DEFAULT '',
  srab INT NULL,
  sfirma INT NOT NULL DEFAULT 0,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  embg VARCHAR(18) NOT NULL DEFAULT '',
  imeprez VARCHAR(40) NOT NULL DEFAULT '',
  adresa VARCHAR(40) NOT NULL DEFAULT '',
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  odbitoci DECIMAL(18,4) NOT NULL DEFAULT 0,
  danos DECIMAL(18,4) NOT NULL DEFAULT 0,
  persdan DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  procent INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpdd_gi),
  KEY pdd_gi_return (kcg, gioz, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
