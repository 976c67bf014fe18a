-- The default-interest lists and their rate tables, for an installation made
-- before them, as in 09_statutory.sql.
CREATE TABLE IF NOT EXISTS kamati1 (
  idkamati1 INT NOT NULL AUTO_INCREMENT,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  data DATE NULL,
  opis VARCHAR(80) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  zbirosn DECIMAL(18,4) NOT NULL DEFAULT 0,
  zbirkam DECIMAL(18,4) NOT NULL DEFAULT 0,
  data3 DATE NULL,
  valuta VARCHAR(3) NOT NULL DEFAULT 'ДЕН',
  vid INT NOT NULL DEFAULT 1,
  knig INT NOT NULL DEFAULT 0,
  fir_ime VARCHAR(120) NOT NULL DEFAULT '',
  fir_mesto VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idkamati1),
  UNIQUE KEY kamati1_number (kcg, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS kamati2 (
  idkamati2 INT NOT NULL AUTO_INCREMENT,
  kcg VARCHAR(22) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  faktura VARCHAR(15) NOT NULL DEFAULT '',
  plakjanje VARCHAR(15) NOT NULL DEFAULT '',
  data1 DATE NULL,
  data2 DATE NULL,
  data3 DATE NULL,
  osnovica DECIMAL(18,4) NOT NULL DEFAULT 0,
  kamata DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idkamati2),
  KEY kamati2_list (kcg, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS kam_stapki (
  idkam_stapki INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  data DATE NULL,
  stapka DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idkam_stapki),
  KEY kam_stapki_kind (knig, vid, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
