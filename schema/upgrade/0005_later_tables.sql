-- Tables added to the base files after the first installations were made, for an
-- installation made before them; each is the same as in the base file named above it.

-- 00_data.sql
CREATE TABLE IF NOT EXISTS imported_files (
  knig INT NOT NULL,
  client INT NOT NULL,
  kind VARCHAR(40) NOT NULL,
  hash CHAR(64) NOT NULL,
  name VARCHAR(255) NOT NULL DEFAULT '',
  imported DATETIME NULL,
  PRIMARY KEY (knig, client, kind, hash)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 01_shell.sql
CREATE TABLE IF NOT EXISTS notes_act (
  idnotes_act INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  nivo INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  actno INT NOT NULL DEFAULT 0,
  opis VARCHAR(80) NOT NULL DEFAULT '',
  startm INT NOT NULL DEFAULT 0,
  startd INT NOT NULL DEFAULT 0,
  vidno VARCHAR(5) NOT NULL DEFAULT '',
  PRIMARY KEY (idnotes_act),
  KEY notes_act_client (knig, client, vid, nivo, actno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 01_shell.sql
CREATE TABLE IF NOT EXISTS notes_real (
  idnotes_real INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  actno INT NOT NULL DEFAULT 0,
  data DATE NULL,
  prip SMALLINT NOT NULL DEFAULT 0,
  kraj SMALLINT NOT NULL DEFAULT 0,
  zabeleska VARCHAR(45) NOT NULL DEFAULT '',
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  PRIMARY KEY (idnotes_real),
  KEY notes_real_activity (knig, client, vid, actno, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 01_shell.sql
CREATE TABLE IF NOT EXISTS verzii (
  idVerzii INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  verzija DATE NOT NULL,
  Descr TEXT,
  UNIQUE KEY verzii_verzija (verzija)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 04_sales.sql
CREATE TABLE IF NOT EXISTS web_task (
  idweb_task INT NOT NULL AUTO_INCREMENT,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  comp_id VARCHAR(60) NOT NULL DEFAULT '',
  aktiven SMALLINT NOT NULL DEFAULT 1,
  lasttime DATETIME NULL,
  vocas TIME NULL,
  mag VARCHAR(5) NOT NULL DEFAULT '',
  mag2 VARCHAR(5) NOT NULL DEFAULT '',
  mag3 VARCHAR(5) NOT NULL DEFAULT '',
  mag4 VARCHAR(5) NOT NULL DEFAULT '',
  mag5 VARCHAR(5) NOT NULL DEFAULT '',
  mag6 VARCHAR(5) NOT NULL DEFAULT '',
  mag7 VARCHAR(5) NOT NULL DEFAULT '',
  imefajl VARCHAR(150) NOT NULL DEFAULT '',
  api SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idweb_task),
  KEY web_task_comp (kn_cli, comp_id, vocas)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 06_money.sql
CREATE TABLE IF NOT EXISTS tris_prid (
  idtris_prid INT NOT NULL AUTO_INCREMENT,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  opis VARCHAR(25) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtris_prid),
  KEY tris_prid_client (kn_cli, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 06_money.sql
CREATE TABLE IF NOT EXISTS tris_trans1 (
  idtris_trans1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  vrska VARCHAR(25) NOT NULL DEFAULT '',
  data DATE NULL,
  valuta DATE NULL,
  cikl INT NOT NULL DEFAULT 0,
  vkupno DECIMAL(18,4) NOT NULL DEFAULT 0,
  stavki INT NOT NULL DEFAULT 0,
  godmes VARCHAR(12) NOT NULL DEFAULT '',
  ovl SMALLINT NOT NULL DEFAULT 0,
  bezdata SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtris_trans1),
  KEY tris_trans1_year (kcg, broj),
  KEY tris_trans1_key (vrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 06_money.sql
CREATE TABLE IF NOT EXISTS tris_trans2 (
  idtris_trans2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  vrska VARCHAR(25) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(4) NOT NULL DEFAULT '',
  podsmetka VARCHAR(20) NOT NULL DEFAULT '',
  konto VARCHAR(8) NOT NULL DEFAULT '',
  programa VARCHAR(4) NOT NULL DEFAULT '',
  cel VARCHAR(70) NOT NULL DEFAULT '',
  cel2 VARCHAR(70) NOT NULL DEFAULT '',
  sifra VARCHAR(8) NOT NULL DEFAULT '',
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  pr_naziv VARCHAR(70) NOT NULL DEFAULT '',
  pr_smet VARCHAR(20) NOT NULL DEFAULT '',
  pr_podsm VARCHAR(20) NOT NULL DEFAULT '',
  pr_konto VARCHAR(8) NOT NULL DEFAULT '',
  pr_prog VARCHAR(4) NOT NULL DEFAULT '',
  povbroj VARCHAR(24) NOT NULL DEFAULT '',
  nacin VARCHAR(2) NOT NULL DEFAULT '2',
  edb VARCHAR(15) NOT NULL DEFAULT '',
  banka VARCHAR(3) NOT NULL DEFAULT '',
  valuta2 DATE NULL,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  instr VARCHAR(2) NOT NULL DEFAULT '',
  us1 VARCHAR(3) NOT NULL DEFAULT '',
  us2 VARCHAR(3) NOT NULL DEFAULT '',
  us3 VARCHAR(5) NOT NULL DEFAULT '',
  PRIMARY KEY (idtris_trans2),
  KEY tris_trans2_list (vrska)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 09_statutory.sql
CREATE TABLE IF NOT EXISTS epdd1 (
  idepdd1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  data DATE NULL,
  zabeleska VARCHAR(45) NOT NULL DEFAULT '',
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  dataod DATE NULL,
  datado DATE NULL,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idepdd1),
  UNIQUE KEY epdd1_number (knig, client, godina, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 09_statutory.sql
CREATE TABLE IF NOT EXISTS epdd2 (
  idepdd2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  avans DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bezdan DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  isddv SMALLINT NOT NULL DEFAULT 0,
  ddv DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idepdd2),
  KEY epdd2_return (knig, client, godina, broj),
  KEY epdd2_payee (knig, client, godina, firma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- 09_statutory.sql
CREATE TABLE IF NOT EXISTS podprihodi (
  idpodprihodi INT NOT NULL AUTO_INCREMENT,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  procent INT NOT NULL DEFAULT 0,
  procent1 DECIMAL(9,4) NOT NULL DEFAULT 0,
  granica1 INT NOT NULL DEFAULT 0,
  poslob DECIMAL(9,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idpodprihodi),
  KEY podprihodi_code (podprih_kodc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
