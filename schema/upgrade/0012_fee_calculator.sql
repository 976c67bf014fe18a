-- The accounting-fee calculator's tables for an installation made before them, as in 06_money.sql.
CREATE TABLE IF NOT EXISTS knig_calc0 (
  vid VARCHAR(8) NOT NULL,
  opis VARCHAR(45) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  PRIMARY KEY (vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS knig_calc1 (
  idknig_calc1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vid VARCHAR(8) NOT NULL DEFAULT '',
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  vogodina INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idknig_calc1),
  UNIQUE KEY knig_calc1_kind (knig, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS knig_calc2 (
  idknig_calc2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  vid VARCHAR(8) NOT NULL DEFAULT '',
  kol DECIMAL(18,4) NOT NULL DEFAULT 0,
  dali SMALLINT NOT NULL DEFAULT 1,
  koef DECIMAL(18,4) NOT NULL DEFAULT 1,
  PRIMARY KEY (idknig_calc2),
  UNIQUE KEY knig_calc2_kind (knig, client, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
