-- The profit-tax balance's amounts and the monthly profit-tax advances, for an
-- installation made before them, as in 09_statutory.sql.
CREATE TABLE IF NOT EXISTS obrazcik2 (
  idobrazcik2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  kod VARCHAR(5) NOT NULL DEFAULT '',
  iznos1 DECIMAL(18,4) NULL,
  PRIMARY KEY (idobrazcik2),
  UNIQUE KEY obrazcik2_line (knig, client, godina, obrazec, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS mdbpr (
  idmdbpr INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  procent DECIMAL(9,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idmdbpr),
  KEY mdbpr_year (godina, mesec),
  UNIQUE KEY mdbpr_month (knig, godina, mesec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS mdb1 (
  idmdb1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  godisnaobvrska DECIMAL(18,4) NOT NULL DEFAULT 0,
  zameseci INT NOT NULL DEFAULT 12,
  mesobvrska DECIMAL(18,4) NOT NULL DEFAULT 0,
  pretakontacija DECIMAL(18,4) NOT NULL DEFAULT 0,
  sumpresmetano DECIMAL(18,4) NOT NULL DEFAULT 0,
  sumiskoristeno DECIMAL(18,4) NOT NULL DEFAULT 0,
  sumneiskoristeno DECIMAL(18,4) NOT NULL DEFAULT 0,
  sumplateno DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idmdb1),
  UNIQUE KEY mdb1_year (knig, client, godina)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS mdb2 (
  idmdb2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  presmetano DECIMAL(18,4) NOT NULL DEFAULT 0,
  plateno DECIMAL(18,4) NOT NULL DEFAULT 0,
  iskoristeno DECIMAL(18,4) NOT NULL DEFAULT 0,
  subiskor DECIMAL(18,4) NOT NULL DEFAULT 0,
  subneiskor DECIMAL(18,4) NOT NULL DEFAULT 0,
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  PRIMARY KEY (idmdb2),
  KEY mdb2_year (knig, client, godina, mesec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
