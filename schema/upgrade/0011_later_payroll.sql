-- The later payroll's months, employee rows and periods, its code lists and
-- the tenants' working-time types, for an installation made before them, as
-- in 05_payroll.sql. Their rows come with the installation data.
-- ---- The later payroll: a month header per client, payroll year and month
-- (platan1), one row per employee (platan2), the employee's periods of the
-- month (platan3: "1" effective work, "2" compensation of pay, "3" pay by
-- another payer, "4" beneficial seniority).
CREATE TABLE IF NOT EXISTS platan1 (
  idplatan1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  mes VARCHAR(2) NOT NULL DEFAULT '',
  godmes VARCHAR(7) NOT NULL DEFAULT '',
  kroz VARCHAR(5) NOT NULL DEFAULT '',
  vrska VARCHAR(32) NOT NULL DEFAULT '',
  obvrska VARCHAR(5) NOT NULL DEFAULT '',
  obvrznik VARCHAR(5) NOT NULL DEFAULT '',
  cenabod DECIMAL(18,4) NOT NULL DEFAULT 1,
  koeficient DECIMAL(18,4) NOT NULL DEFAULT 1,
  datapresm DATE NULL,
  zakl SMALLINT NOT NULL DEFAULT 0,
  aktiven SMALLINT NOT NULL DEFAULT 1,
  dataispl DATE NULL,
  z1 SMALLINT NOT NULL DEFAULT 0,
  z2 SMALLINT NOT NULL DEFAULT 0,
  z3 SMALLINT NOT NULL DEFAULT 0,
  z4 SMALLINT NOT NULL DEFAULT 0,
  z5 SMALLINT NOT NULL DEFAULT 0,
  spremna SMALLINT NOT NULL DEFAULT 0,
  isplatena SMALLINT NOT NULL DEFAULT 0,
  isplata INT NOT NULL DEFAULT 0,
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  izvod VARCHAR(45) NOT NULL DEFAULT '',
  nalogizvod VARCHAR(12) NOT NULL DEFAULT '',
  dataizvod DATE NULL,
  vid_pl VARCHAR(5) NOT NULL DEFAULT '',
  folio1 VARCHAR(30) NOT NULL DEFAULT '',
  folio2 VARCHAR(30) NOT NULL DEFAULT '',
  bezodbit SMALLINT NOT NULL DEFAULT 0,
  zakl2 SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idplatan1),
  UNIQUE KEY platan1_key (vrska),
  KEY platan1_year (kcg, vrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS platan2 (
  idplatan2 INT NOT NULL AUTO_INCREMENT,
  vrska VARCHAR(32) NOT NULL DEFAULT '',
  sifra INT NOT NULL DEFAULT 0,
  csifra VARCHAR(20) NOT NULL DEFAULT '',
  vrska2 VARCHAR(45) NOT NULL DEFAULT '',
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mes VARCHAR(2) NOT NULL DEFAULT '',
  kros VARCHAR(5) NOT NULL DEFAULT '',
  st_den INT NOT NULL DEFAULT 0,
  casovi DECIMAL(18,4) NOT NULL DEFAULT 0,
  cas_ef DECIMAL(18,4) NOT NULL DEFAULT 0,
  casbol DECIMAL(18,4) NOT NULL DEFAULT 0,
  casdrug DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutopres DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutoefekt DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutonad DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutodrug DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutoben DECIMAL(18,4) NOT NULL DEFAULT 0,
  pio DECIMAL(18,4) NOT NULL DEFAULT 0,
  dpio DECIMAL(18,4) NOT NULL DEFAULT 0,
  fzo DECIMAL(18,4) NOT NULL DEFAULT 0,
  dfzo DECIMAL(18,4) NOT NULL DEFAULT 0,
  pvrd DECIMAL(18,4) NOT NULL DEFAULT 0,
  dpovrd DECIMAL(18,4) NOT NULL DEFAULT 0,
  vrab DECIMAL(18,4) NOT NULL DEFAULT 0,
  dvrab DECIMAL(18,4) NOT NULL DEFAULT 0,
  bens DECIMAL(18,4) NOT NULL DEFAULT 0,
  dbens DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdn DECIMAL(18,4) NOT NULL DEFAULT 0,
  oslob DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  odbitok DECIMAL(18,4) NOT NULL DEFAULT 0,
  netoefekt DECIMAL(18,4) NOT NULL DEFAULT 0,
  messtaz INT NOT NULL DEFAULT 0,
  dodstaz DECIMAL(18,4) NOT NULL DEFAULT 0,
  godstaz INT NOT NULL DEFAULT 0,
  edin VARCHAR(10) NOT NULL DEFAULT '',
  ok2 SMALLINT NOT NULL DEFAULT 0,
  dog_neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  dog_bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  kojbod DECIMAL(18,4) NOT NULL DEFAULT 0,
  kojacena DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idplatan2),
  KEY platan2_month (vrska, sifra),
  KEY platan2_row (vrska2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS platan3 (
  idplatan3 INT NOT NULL AUTO_INCREMENT,
  vrska2 VARCHAR(45) NOT NULL DEFAULT '',
  vrska VARCHAR(32) NOT NULL DEFAULT '',
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  mes VARCHAR(2) NOT NULL DEFAULT '',
  kroz VARCHAR(5) NOT NULL DEFAULT '',
  sifra INT NOT NULL DEFAULT 0,
  stip VARCHAR(1) NOT NULL DEFAULT '',
  tiprcas VARCHAR(5) NOT NULL DEFAULT '',
  sifdviz VARCHAR(3) NOT NULL DEFAULT '',
  vidstaz VARCHAR(5) NOT NULL DEFAULT '',
  sif_osl VARCHAR(3) NOT NULL DEFAULT '',
  sifzdr VARCHAR(5) NOT NULL DEFAULT '',
  edborgan VARCHAR(15) NOT NULL DEFAULT '',
  brojdogovor VARCHAR(45) NOT NULL DEFAULT '',
  red VARCHAR(15) NOT NULL DEFAULT '',
  predlog VARCHAR(15) NOT NULL DEFAULT '',
  baraj VARCHAR(15) NOT NULL DEFAULT '',
  datapoc DATE NULL,
  datakraj DATE NULL,
  den1 INT NOT NULL DEFAULT 0,
  den2 INT NOT NULL DEFAULT 0,
  denovi INT NOT NULL DEFAULT 0,
  casovi DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  brutopres DECIMAL(18,4) NOT NULL DEFAULT 0,
  pio DECIMAL(18,4) NOT NULL DEFAULT 0,
  fzo DECIMAL(18,4) NOT NULL DEFAULT 0,
  pvrd DECIMAL(18,4) NOT NULL DEFAULT 0,
  vrab DECIMAL(18,4) NOT NULL DEFAULT 0,
  bens DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idplatan3),
  KEY platan3_row (vrska2, stip),
  KEY platan3_month (vrska, stip, tiprcas, sifra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tax office's code lists of the later payroll, the same for every
-- tenant and read only for the program; their rows are installation data
-- (schema/reference/pln_*.csv).
CREATE TABLE IF NOT EXISTS pln_obvrska (
  idpln_obvrska INT NOT NULL AUTO_INCREMENT,
  obvrska VARCHAR(5) NOT NULL DEFAULT '',
  opis VARCHAR(80) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_obvrska),
  UNIQUE KEY pln_obvrska_code (obvrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_obvrznik (
  idpln_obvrznik INT NOT NULL AUTO_INCREMENT,
  obvrznik VARCHAR(3) NOT NULL DEFAULT '',
  opis VARCHAR(60) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_obvrznik),
  UNIQUE KEY pln_obvrznik_code (obvrznik)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_vidstaz (
  idpln_vidstaz INT NOT NULL AUTO_INCREMENT,
  vidstaz VARCHAR(5) NOT NULL DEFAULT '',
  opis VARCHAR(120) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_vidstaz),
  UNIQUE KEY pln_vidstaz_code (vidstaz)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_dvizenje (
  idpln_dvizenje INT NOT NULL AUTO_INCREMENT,
  sifdviz VARCHAR(3) NOT NULL DEFAULT '',
  opis VARCHAR(46) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_dvizenje),
  UNIQUE KEY pln_dvizenje_code (sifdviz)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_oslob (
  idpln_oslob INT NOT NULL AUTO_INCREMENT,
  sif_osl VARCHAR(3) NOT NULL DEFAULT '',
  opis VARCHAR(80) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_oslob),
  UNIQUE KEY pln_oslob_code (sif_osl)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_szdrav (
  idpln_szdrav INT NOT NULL AUTO_INCREMENT,
  sifzdr VARCHAR(5) NOT NULL DEFAULT '',
  opis VARCHAR(25) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_szdrav),
  UNIQUE KEY pln_szdrav_code (sifzdr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS pln_benstaz (
  idpln_benstaz INT NOT NULL AUTO_INCREMENT,
  ben VARCHAR(5) NOT NULL DEFAULT '',
  koef DECIMAL(18,4) NOT NULL DEFAULT 0,
  inct DECIMAL(18,4) NOT NULL DEFAULT 0,
  opis VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idpln_benstaz),
  UNIQUE KEY pln_benstaz_code (ben)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tenant's working-time types by kind (stip as the periods'), with the
-- percent of the hourly value each pays; the template tenant's rows are
-- installation data and every tenant is kept in step with them.
CREATE TABLE IF NOT EXISTS pln_tiprabcas (
  idpln_tiprabcas INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  stip VARCHAR(1) NOT NULL DEFAULT '',
  tiprcas VARCHAR(5) NOT NULL DEFAULT '',
  opis VARCHAR(120) NOT NULL DEFAULT '',
  vocas SMALLINT NOT NULL DEFAULT 0,
  procent INT NOT NULL DEFAULT 0,
  vostaz SMALLINT NOT NULL DEFAULT 0,
  cf1 INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpln_tiprabcas),
  UNIQUE KEY pln_tiprabcas_type (knig, stip, tiprcas)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
