-- The allowances of the payroll months (kinds and amounts) for an
-- installation made before them, as in 05_payroll.sql.
CREATE TABLE IF NOT EXISTS pl_dodatok1 (
  idpl_dodatok1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mes VARCHAR(2) NOT NULL DEFAULT '',
  kroz VARCHAR(5) NOT NULL DEFAULT '',
  vrska VARCHAR(22) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  vrska2 VARCHAR(30) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  vkupno DECIMAL(18,4) NOT NULL DEFAULT 0,
  f1 INT NOT NULL DEFAULT 0,
  vostaz SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpl_dodatok1),
  KEY pl_dodatok1_month (vrska, broj),
  KEY pl_dodatok1_kind (vrska2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pl_dodatok2 (
  idpl_dodatok2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mes VARCHAR(2) NOT NULL DEFAULT '',
  kroz VARCHAR(5) NOT NULL DEFAULT '',
  vrska2 VARCHAR(30) NOT NULL DEFAULT '',
  vrska VARCHAR(22) NOT NULL DEFAULT '',
  sifra INT NOT NULL DEFAULT 0,
  csifra VARCHAR(20) NOT NULL DEFAULT '',
  brpri VARCHAR(2) NOT NULL DEFAULT '1',
  cas DECIMAL(18,4) NOT NULL DEFAULT 0,
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  procent DECIMAL(9,4) NOT NULL DEFAULT 0,
  iznos0 DECIMAL(18,4) NOT NULL DEFAULT 0,
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  ime VARCHAR(20) NOT NULL DEFAULT '',
  prezime VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idpl_dodatok2),
  KEY pl_dodatok2_kind (vrska2, csifra, brpri),
  KEY pl_dodatok2_row (vrska, csifra, brpri)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
