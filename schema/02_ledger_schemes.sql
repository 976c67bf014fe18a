-- Posting schemes: posting kinds, their scheme rows and description parts.
-- Every area that turns documents into ledger lines reads these.

CREATE TABLE ak0 (
  idak0 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vidkn VARCHAR(10) NOT NULL DEFAULT '',
  opiskn VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idak0),
  UNIQUE KEY ak0_kind (knig, vidkn)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE ak2 (
  idak2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vidkn VARCHAR(10) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  konto VARCHAR(10) NOT NULL DEFAULT '',
  k14 VARCHAR(10) NOT NULL DEFAULT '',
  dod1 VARCHAR(10) NOT NULL DEFAULT '',
  dod2 VARCHAR(10) NOT NULL DEFAULT '',
  firma VARCHAR(10) NOT NULL DEFAULT '',
  dolguva VARCHAR(20) NOT NULL DEFAULT '',
  pobaruva VARCHAR(20) NOT NULL DEFAULT '',
  id VARCHAR(3) NOT NULL DEFAULT '',
  mag2 VARCHAR(5) NOT NULL DEFAULT '1',
  zadolz VARCHAR(24) NOT NULL DEFAULT '',
  grnal VARCHAR(3) NOT NULL DEFAULT '',
  PRIMARY KEY (idak2),
  KEY ak2_kind (knig, vidkn, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE ak3 (
  idak3 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vidkn VARCHAR(10) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  opis VARCHAR(20) NOT NULL DEFAULT '',
  vidopis VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idak3),
  KEY ak3_kind (knig, vidkn, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
