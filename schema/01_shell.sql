-- Application shell: tenants, workstation sessions, refused connection
-- attempts, and the reference lists the main data module opens on connect.

-- Tenants (bookkeeping offices). The password is a salted slow hash.
CREATE TABLE knig (
  knig INT NOT NULL,
  pwd VARCHAR(255) NOT NULL DEFAULT '',
  descr VARCHAR(60) NOT NULL DEFAULT '',
  f_gkniga SMALLINT NOT NULL DEFAULT 1,
  -- The input-VAT and sales accounts of the VAT return's article-32 ledger
  -- lists; empty or "0" takes 1306 and 7408.
  konto1 VARCHAR(10) NOT NULL DEFAULT '',
  konto2 VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (knig)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Refused connection attempts: who tried, never with what password.
CREATE TABLE natrapnik (
  idnat INT NOT NULL AUTO_INCREMENT,
  comp_id VARCHAR(40) NOT NULL DEFAULT '',
  comp_name VARCHAR(128) NOT NULL DEFAULT '',
  user_name VARCHAR(128) NOT NULL DEFAULT '',
  knig INT NULL,
  vreme TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (idnat),
  KEY natrapnik_knig (knig)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Session record: one row per workstation identity and tenant.
CREATE TABLE comp (
  idcomp INT NOT NULL AUTO_INCREMENT,
  comp_id VARCHAR(40) NOT NULL DEFAULT '',
  comp_name VARCHAR(30) NULL,
  user_name VARCHAR(20) NULL,
  comp_note VARCHAR(45) NULL,
  knig INT NOT NULL DEFAULT 0,
  knig0 INT NOT NULL DEFAULT 0,
  activ SMALLINT NOT NULL DEFAULT 1,
  lastenter DATETIME NULL,
  verzija DATE NULL,
  client INT NULL,
  godina INT NULL,
  user_id VARCHAR(5) NULL,
  lng SMALLINT NULL,
  grupa_kn SMALLINT NULL,
  podgrupa_kn VARCHAR(5) NULL,
  nalog VARCHAR(12) NULL,
  grupaf INT NULL,
  grupak VARCHAR(5) NULL,
  grupap INT NULL,
  gr_pl VARCHAR(5) NULL,
  grkplus VARCHAR(5) NOT NULL DEFAULT '',
  grkplus2 VARCHAR(2) NULL,
  grus2 VARCHAR(5) NOT NULL DEFAULT '',
  grupaus5 VARCHAR(5) NOT NULL DEFAULT '',
  mag_vl VARCHAR(8) NULL,
  dok_vl VARCHAR(5) NULL,
  mag_iz VARCHAR(8) NULL,
  dok_iz VARCHAR(5) NULL,
  dok_prof VARCHAR(5) NOT NULL DEFAULT '',
  dok_fin VARCHAR(5) NOT NULL DEFAULT '',
  dok_supp VARCHAR(5) NOT NULL DEFAULT '',
  dok_cli VARCHAR(5) NOT NULL DEFAULT '',
  dok_bnk VARCHAR(5) NOT NULL DEFAULT '',
  prod_mp VARCHAR(8) NULL,
  kasa2 INT NOT NULL DEFAULT 0,
  dev VARCHAR(5) NULL,
  mes INT NULL,
  rn_vid VARCHAR(5) NULL,
  orderno VARCHAR(15) NULL,
  plan_broj INT NULL,
  vid_knig VARCHAR(5) NULL,
  tvidprev VARCHAR(5) NOT NULL DEFAULT '',
  vidfisk VARCHAR(5) NOT NULL DEFAULT 'S',
  port INT NOT NULL DEFAULT 1,
  sysfolder VARCHAR(50) NULL,
  scanfolder VARCHAR(200) NOT NULL DEFAULT '',
  retik INT NOT NULL DEFAULT 8,
  f_osnkol SMALLINT NOT NULL DEFAULT 0,
  mail VARCHAR(30) NULL,
  baranje VARCHAR(80) NULL,
  kcg VARCHAR(18) NULL,
  kcgp VARCHAR(50) NULL,
  kn_cli VARCHAR(12) NULL,
  kn_user VARCHAR(15) NULL,
  kn_fgr VARCHAR(12) NULL,
  kn_pgr VARCHAR(12) NULL,
  kn_kgr VARCHAR(12) NULL,
  kn_cli_pl VARCHAR(16) NULL,
  kcf VARCHAR(18) NULL,
  kcm VARCHAR(18) NULL,
  PRIMARY KEY (idcomp),
  UNIQUE KEY comp_workstation (comp_id, knig),
  KEY comp_knig (knig)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Business years.
CREATE TABLE godini (
  godina INT NOT NULL,
  activ SMALLINT NOT NULL DEFAULT 1,
  PRIMARY KEY (godina)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tenant's chart-of-accounts group per year.
CREATE TABLE kngrupakon (
  idkngrupakon INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  godina INT NOT NULL,
  grupak VARCHAR(5) NOT NULL DEFAULT '000',
  PRIMARY KEY (idkngrupakon),
  UNIQUE KEY kngrupakon_year (knig, godina)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The central bank's currencies: the code its rate list uses (oznaka), its
-- number, country and name.
CREATE TABLE knbm0 (
  oznaka VARCHAR(5) NOT NULL,
  valuta VARCHAR(5) NOT NULL DEFAULT '',
  drzava VARCHAR(40) NOT NULL DEFAULT '',
  nazivmak VARCHAR(40) NOT NULL DEFAULT '',
  PRIMARY KEY (oznaka)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- National bank middle rates, one per currency code and day.
CREATE TABLE knbm1 (
  oznaka VARCHAR(5) NOT NULL,
  datum DATE NOT NULL,
  sreden DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (oznaka, datum)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tenant's own exchange-rate list; godina is the business year the row
-- was entered in (the list shows a year, the lookup reads every year).
CREATE TABLE kursnalista (
  idkursna INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL,
  dev VARCHAR(5) NOT NULL,
  data DATE NOT NULL,
  kurs DECIMAL(18,4) NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idkursna),
  UNIQUE KEY kursnalista_day (knig, dev, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Posting fields the schemes may name.
CREATE TABLE sema0 (
  idsema0 INT NOT NULL AUTO_INCREMENT,
  vid INT NOT NULL DEFAULT 0,
  znak VARCHAR(10) NOT NULL DEFAULT '',
  opis VARCHAR(80) NOT NULL DEFAULT '',
  pole VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (idsema0),
  KEY sema0_vid (vid, znak)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Languages of the translation tables.
CREATE TABLE lang (
  idlang INT NOT NULL AUTO_INCREMENT,
  lng INT NOT NULL,
  lang_desc VARCHAR(30) NOT NULL DEFAULT '',
  lang VARCHAR(3) NOT NULL DEFAULT '',
  PRIMARY KEY (idlang),
  UNIQUE KEY lang_lng (lng)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
-- The program's own language is always there to choose.
INSERT INTO lang (lng, lang_desc, lang) VALUES (1, 'Македонски', 'MKD');

-- Goods document kinds with their class and movement flags; the rows are
-- installation data (03_goods_kinds.sql), the program only reads them.
CREATE TABLE dok (
  iddok INT NOT NULL AUTO_INCREMENT,
  dok VARCHAR(5) NOT NULL,
  dok_opis VARCHAR(45) NOT NULL DEFAULT '',
  vid INT NOT NULL DEFAULT 0,
  dok2 VARCHAR(5) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  mat SMALLINT NOT NULL DEFAULT 0,
  dol SMALLINT NOT NULL DEFAULT 0,
  pob SMALLINT NOT NULL DEFAULT 0,
  dol2 SMALLINT NOT NULL DEFAULT 0,
  pob2 SMALLINT NOT NULL DEFAULT 0,
  rez SMALLINT NOT NULL DEFAULT 0,
  pn SMALLINT NOT NULL DEFAULT 0,
  pn2 SMALLINT NOT NULL DEFAULT 0,
  c1 SMALLINT NOT NULL DEFAULT 0,
  c2 SMALLINT NOT NULL DEFAULT 0,
  c3 SMALLINT NOT NULL DEFAULT 0,
  c4 SMALLINT NOT NULL DEFAULT 0,
  c5 SMALLINT NOT NULL DEFAULT 0,
  c6 SMALLINT NOT NULL DEFAULT 0,
  c7 SMALLINT NOT NULL DEFAULT 0,
  c8 SMALLINT NOT NULL DEFAULT 0,
  c9 SMALLINT NOT NULL DEFAULT 0,
  kod_doks VARCHAR(10) NOT NULL DEFAULT '',
  blwh INT NOT NULL DEFAULT 0,
  PRIMARY KEY (dok),
  UNIQUE KEY dok_id (iddok),
  KEY dok_vid (vid, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- VAT tariffs: rate in percent per tariff code.
CREATE TABLE ddvtarifi (
  ddvt SMALLINT NOT NULL,
  ddvp DECIMAL(9,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (ddvt)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Municipalities.
CREATE TABLE opstini (
  opstina_kod INT NOT NULL,
  ime_opstina VARCHAR(45) NOT NULL DEFAULT '',
  latitude DECIMAL(9,6) NULL,
  longitude DECIMAL(9,6) NULL,
  PRIMARY KEY (opstina_kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Kinds of VAT book: name in the program's own language and abroad, and the
-- column flags of the book's classic and extended grid (character i + 1 shows
-- column i when it is "1").
CREATE TABLE kvif_vid (
  vid_knig VARCHAR(5) NOT NULL,
  opis VARCHAR(45) NOT NULL DEFAULT '',
  descr VARCHAR(45) NOT NULL DEFAULT '',
  cols VARCHAR(45) NOT NULL DEFAULT '',
  cols2 VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (vid_knig)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The office's periodic activities per client: groups (nivo 1, one per
-- period kind, vid = actno = 1 daily .. 5 yearly) and their activities
-- (nivo 2, vidno = vid#actno; startm the month within the period, startd
-- the day, 31 the last one).
CREATE TABLE notes_act (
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

-- Executions of an activity: a preparation (prip) or a finished one (kraj).
CREATE TABLE notes_real (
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

-- The program's versions: release date and the changes it brought, newest
-- last. The row of the installed release ships with the installation data.
CREATE TABLE verzii (
  idVerzii INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  verzija DATE NOT NULL,
  Descr TEXT,
  UNIQUE KEY verzii_verzija (verzija)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
