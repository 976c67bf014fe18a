-- General ledger masters: chart of accounts, its translations and parallel
-- codes, receivable/payable account pairs, business partners and their units.

CREATE TABLE konta (
  idkonta   INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig      INT NOT NULL DEFAULT 0,
  grupak    VARCHAR(5)   NOT NULL DEFAULT '',
  kn_kgr    VARCHAR(12)  NOT NULL DEFAULT '',
  konto     VARCHAR(10)  NOT NULL DEFAULT '',
  ckonto    VARCHAR(20)  NOT NULL DEFAULT '',
  konto_ime VARCHAR(60)  NOT NULL DEFAULT '',
  konto_vid VARCHAR(5)   NOT NULL DEFAULT '',
  klasa     VARCHAR(2)   NOT NULL DEFAULT '',
  podklasa  VARCHAR(4)   NOT NULL DEFAULT '',
  sintetika VARCHAR(6)   NOT NULL DEFAULT '',
  zbirno    VARCHAR(120) NOT NULL DEFAULT '',
  gk_kf     SMALLINT NOT NULL DEFAULT 0,
  kzd       SMALLINT NOT NULL DEFAULT 0,
  kzp       SMALLINT NOT NULL DEFAULT 0,
  KEY konta_chart (kn_kgr, konto),
  KEY konta_ckonto (ckonto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE konta_eng (
  idkonta_eng INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig        INT NOT NULL DEFAULT 0,
  kn_kgr      VARCHAR(12)  NOT NULL DEFAULT '',
  lng         INT NOT NULL DEFAULT 0,
  konto       VARCHAR(10)  NOT NULL DEFAULT '',
  ckonto      VARCHAR(20)  NOT NULL DEFAULT '',
  konto_descr VARCHAR(120) NOT NULL DEFAULT '',
  KEY konta_eng_chart (kn_kgr, lng, konto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE konta_paralel (
  idkonta_paralel INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig   INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  konto1 VARCHAR(12) NOT NULL DEFAULT '',
  konto2 VARCHAR(12) NOT NULL DEFAULT '',
  KEY konta_paralel_client (knig, client, konto1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE konta120220 (
  idkonta120220 INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig      INT NOT NULL DEFAULT 0,
  k120      VARCHAR(10) NOT NULL DEFAULT '',
  k220      VARCHAR(10) NOT NULL DEFAULT '',
  den       SMALLINT NOT NULL DEFAULT 0,
  dev       SMALLINT NOT NULL DEFAULT 0,
  kod_doks1 VARCHAR(10) NOT NULL DEFAULT '',
  kod_doks2 VARCHAR(10) NOT NULL DEFAULT '',
  KEY konta120220_knig (knig)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A partner number exists once per group: the unique key is what keeps two
-- workstations from numbering the same partner twice.
CREATE TABLE firmi (
  idfirmi     INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig        INT NOT NULL DEFAULT 0,
  grupaf      INT NOT NULL DEFAULT 0,
  kn_fgr      VARCHAR(12)  NOT NULL DEFAULT '',
  firma       INT NOT NULL DEFAULT -1,
  cfirma      VARCHAR(22)  NOT NULL DEFAULT '',
  fir_ime     VARCHAR(120) NOT NULL DEFAULT '',
  fir_mesto   VARCHAR(20)  NOT NULL DEFAULT '',
  opstina     INT NULL,
  fir_post    VARCHAR(20)  NOT NULL DEFAULT '',
  fir_adresa  VARCHAR(45)  NOT NULL DEFAULT '',
  fir_zemja   VARCHAR(25)  NOT NULL DEFAULT '',
  drz_sif     VARCHAR(5)   NOT NULL DEFAULT '',
  fir_reon    VARCHAR(20)  NOT NULL DEFAULT '',
  fir_tel1    VARCHAR(30)  NOT NULL DEFAULT '',
  fir_tel2    VARCHAR(30)  NOT NULL DEFAULT '',
  fir_edb     VARCHAR(20)  NOT NULL DEFAULT '',
  fir_mb      VARCHAR(10)  NOT NULL DEFAULT '',
  fir_smetka1 VARCHAR(25)  NOT NULL DEFAULT '',
  fir_dep1    VARCHAR(25)  NOT NULL DEFAULT '',
  fir_smetka2 VARCHAR(25)  NOT NULL DEFAULT '',
  fir_dep2    VARCHAR(25)  NOT NULL DEFAULT '',
  contact     VARCHAR(80)  NOT NULL DEFAULT '',
  email       VARCHAR(45)  NOT NULL DEFAULT '',
  odgovoren   VARCHAR(30)  NULL,
  cgrupa      SMALLINT NOT NULL DEFAULT 1,
  grabat      DECIMAL(9,4) NOT NULL DEFAULT 0,
  dval        INT NULL,
  finlimit    INT NOT NULL DEFAULT 0,
  activ       SMALLINT NOT NULL DEFAULT 1,
  vid         VARCHAR(5)   NOT NULL DEFAULT '',
  vidfakt     VARCHAR(5)   NOT NULL DEFAULT 'D',
  plice       SMALLINT NOT NULL DEFAULT 0,
  neddv       SMALLINT NOT NULL DEFAULT 0,
  isddv       SMALLINT NOT NULL DEFAULT 0,
  kipo        SMALLINT NOT NULL DEFAULT 7,
  raskonto    VARCHAR(8)   NOT NULL DEFAULT '',
  prkonto     VARCHAR(8)   NOT NULL DEFAULT '',
  konto5      VARCHAR(10)  NOT NULL DEFAULT '',
  obrazec     VARCHAR(3)   NOT NULL DEFAULT '',
  programa    VARCHAR(5)   NOT NULL DEFAULT '',
  maticna     INT NOT NULL DEFAULT 0,
  kod         VARCHAR(15)  NOT NULL DEFAULT '',
  ckod        VARCHAR(30)  NOT NULL DEFAULT '',
  dogovor     VARCHAR(45)  NOT NULL DEFAULT '',
  rab         SMALLINT NOT NULL DEFAULT 0,
  rsifra      INT NULL,
  rcsifra     VARCHAR(20)  NULL,
  vozac       SMALLINT NULL,
  gym_data    DATE NULL,
  zbirno      VARCHAR(100) NOT NULL DEFAULT '',
  searchrate  INT NOT NULL DEFAULT 0,
  kn_i5       INT NULL,
  cl_i5       INT NULL,
  fir_i5      INT NULL,
  ko_i5       VARCHAR(10)  NULL,
  pref        VARCHAR(10)  NOT NULL DEFAULT '',
  reon        VARCHAR(10)  NULL,
  UNIQUE KEY firmi_number (kn_fgr, firma),
  KEY firmi_cfirma (cfirma),
  KEY firmi_edb (kn_fgr, fir_edb),
  KEY firmi_mb (kn_fgr, fir_mb)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE fir_del (
  idfir_del   INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig        INT NOT NULL DEFAULT 0,
  grupaf      INT NOT NULL DEFAULT 0,
  firma       INT NOT NULL DEFAULT 0,
  cfirma      VARCHAR(22) NOT NULL DEFAULT '',
  firdel      VARCHAR(5)  NOT NULL DEFAULT '',
  firdel_opis VARCHAR(45) NOT NULL DEFAULT '',
  KEY fir_del_cfirma (cfirma, firdel)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE drzavi (
  iddrzavi INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ime_mak  VARCHAR(45) NOT NULL DEFAULT '',
  ime_eng  VARCHAR(45) NOT NULL DEFAULT '',
  alfa2    VARCHAR(2)  NOT NULL DEFAULT '',
  alfa3    VARCHAR(3)  NOT NULL DEFAULT '',
  drz_sif  VARCHAR(5)  NOT NULL DEFAULT '',
  KEY drzavi_sif (drz_sif)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Document standards of a client: per document key the marks its printed
-- layouts carry in their title.
CREATE TABLE standardi (
  idstandardi INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig    INT NOT NULL DEFAULT 0,
  client  INT NOT NULL DEFAULT 0,
  kluc    INT NOT NULL DEFAULT 0,
  opis    VARCHAR(25) NOT NULL DEFAULT '',
  oznaka1 VARCHAR(20) NOT NULL DEFAULT '',
  oznaka2 VARCHAR(20) NOT NULL DEFAULT '',
  KEY standardi_client (knig, client, kluc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Analytic programmes of a tenant and, under each, its subprogrammes; journal
-- lines name them in jgr and jpgr (codes in their search-key form).
CREATE TABLE javprog (
  idjavprog INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig     INT NOT NULL DEFAULT 0,
  jgr      VARCHAR(3) NOT NULL DEFAULT '',
  opisprog VARCHAR(30) NOT NULL DEFAULT '',
  UNIQUE KEY javprog_code (knig, jgr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE javpprog (
  idjavpprog  INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig        INT NOT NULL DEFAULT 0,
  jgr         VARCHAR(3) NOT NULL DEFAULT '',
  jpgr        VARCHAR(3) NOT NULL DEFAULT '',
  opispodprog VARCHAR(30) NOT NULL DEFAULT '',
  UNIQUE KEY javpprog_code (knig, jgr, jpgr)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
