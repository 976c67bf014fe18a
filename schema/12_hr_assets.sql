-- HR, safety at work and fixed assets: the fixed-asset register. Groups are
-- the tenant's; assets, their movements and the places that hold them are the
-- client's; the movement kinds and the monthly revaluation coefficients are
-- common reference rows (schema/reference). Amounts are whole denars kept in
-- the money columns, rates and coefficients percentages with four decimals,
-- quantities whole pieces. The derived columns of an asset (nabavna,
-- ispravka, knvrednost, kol_otp, kol_ott, nazaliha) are its movements' totals
-- and are written only by the register's totals rule.

CREATE TABLE IF NOT EXISTS osn_grupi (
  idosn_grupi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  grupa VARCHAR(5) NOT NULL DEFAULT '',
  grupa_opis VARCHAR(80) NOT NULL DEFAULT '',
  stapka DECIMAL(9,4) NOT NULL DEFAULT 0,
  konto VARCHAR(10) NOT NULL DEFAULT '',
  konto_d VARCHAR(10) NOT NULL DEFAULT '',
  kontonab VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idosn_grupi),
  UNIQUE KEY osn_grupi_code (knig, grupa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS osn_maticna (
  idosn_maticna INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  kod VARCHAR(15) NOT NULL DEFAULT '',
  nkod INT NOT NULL DEFAULT 0,
  grupa VARCHAR(5) NOT NULL DEFAULT '',
  aktivno SMALLINT NOT NULL DEFAULT 1,
  inv_broj VARCHAR(15) NOT NULL DEFAULT '',
  os_opis VARCHAR(45) NOT NULL DEFAULT '',
  opis1 VARCHAR(45) NOT NULL DEFAULT '',
  opis2 VARCHAR(45) NOT NULL DEFAULT '',
  opis3 VARCHAR(45) NOT NULL DEFAULT '',
  opis4 VARCHAR(45) NOT NULL DEFAULT '',
  zbirno VARCHAR(100) NOT NULL DEFAULT '',
  nabaven VARCHAR(45) NOT NULL DEFAULT '',
  data_nab DATE NULL,
  kolicina INT NOT NULL DEFAULT 1,
  kol_otp INT NOT NULL DEFAULT 0,
  kol_ott INT NOT NULL DEFAULT 0,
  nazaliha INT NOT NULL DEFAULT 0,
  nabavna DECIMAL(18,4) NOT NULL DEFAULT 0,
  ispravka DECIMAL(18,4) NOT NULL DEFAULT 0,
  knvrednost DECIMAL(18,4) NOT NULL DEFAULT 0,
  stapka DECIMAL(9,4) NOT NULL DEFAULT 0,
  rezidualna DECIMAL(18,4) NOT NULL DEFAULT 0,
  zabeleska VARCHAR(250) NOT NULL DEFAULT '',
  PRIMARY KEY (idosn_maticna),
  UNIQUE KEY osn_maticna_code (knig, client, kod),
  KEY osn_maticna_group (knig, client, grupa, aktivno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS osn_promet (
  idosn_promet INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  kod VARCHAR(15) NOT NULL DEFAULT '',
  data DATE NULL,
  dok VARCHAR(5) NOT NULL DEFAULT 'NAB',
  mesto1 VARCHAR(5) NOT NULL DEFAULT '',
  kol1 INT NOT NULL DEFAULT 0,
  mesto2 VARCHAR(5) NOT NULL DEFAULT '',
  kol2 INT NOT NULL DEFAULT 0,
  nabavna DECIMAL(18,4) NOT NULL DEFAULT 0,
  ispravka DECIMAL(18,4) NOT NULL DEFAULT 0,
  osnovica DECIMAL(18,4) NOT NULL DEFAULT 0,
  procent DECIMAL(9,4) NOT NULL DEFAULT 0,
  nalog VARCHAR(10) NOT NULL DEFAULT '',
  broj VARCHAR(12) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idosn_promet),
  KEY osn_promet_asset (knig, client, kod, data),
  KEY osn_promet_kind (knig, client, dok, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS osn_mesto (
  idosn_mesto INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  mesto VARCHAR(5) NOT NULL DEFAULT '',
  ime_mesto VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idosn_mesto),
  UNIQUE KEY osn_mesto_code (knig, client, mesto)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Movement kinds (read only): mat 1 marks the kinds that move quantities.
CREATE TABLE IF NOT EXISTS osn_dok (
  idosn_dok INT NOT NULL AUTO_INCREMENT,
  dok VARCHAR(5) NOT NULL DEFAULT '',
  opis_dok VARCHAR(30) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  mat SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idosn_dok),
  UNIQUE KEY osn_dok_code (dok)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Monthly revaluation coefficients, percent, common to every tenant (read only).
CREATE TABLE IF NOT EXISTS osn_reval (
  idosn_reval INT NOT NULL AUTO_INCREMENT,
  godina INT NOT NULL DEFAULT 0,
  mesec INT NOT NULL DEFAULT 0,
  procent DECIMAL(9,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idosn_reval),
  UNIQUE KEY osn_reval_month (godina, mesec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Annual-leave criteria of a client: the years of service (krit1..krit6)
-- and the extra days each gives (dn1..dn6); dn0 is kept and unused.
CREATE TABLE IF NOT EXISTS pl_obrazec0 (
  idpl_obrazec0 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  krit1 INT NOT NULL DEFAULT 1,
  krit2 INT NOT NULL DEFAULT 5,
  krit3 INT NOT NULL DEFAULT 10,
  krit4 INT NOT NULL DEFAULT 15,
  krit5 INT NOT NULL DEFAULT 20,
  krit6 INT NOT NULL DEFAULT 25,
  dn0 INT NOT NULL DEFAULT 1,
  dn1 INT NOT NULL DEFAULT 1,
  dn2 INT NOT NULL DEFAULT 2,
  dn3 INT NOT NULL DEFAULT 3,
  dn4 INT NOT NULL DEFAULT 4,
  dn5 INT NOT NULL DEFAULT 5,
  dn6 INT NOT NULL DEFAULT 6,
  PRIMARY KEY (idpl_obrazec0),
  UNIQUE KEY pl_obrazec0_client (knig, client)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The year's annual-leave list: one row per employee, client and year with
-- the entitlement (den0 base days, den1..den6 extra days for years of
-- service, at most one not 0, and the days entered by hand) and the days
-- used by the employee's leave parts.
CREATE TABLE IF NOT EXISTS pl_obrazec1 (
  idpl_obrazec1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  sifra INT NOT NULL DEFAULT 0,
  csifra VARCHAR(24) NOT NULL DEFAULT '',
  edin VARCHAR(10) NOT NULL DEFAULT '',
  den0 INT NOT NULL DEFAULT 0,
  den1 INT NOT NULL DEFAULT 0,
  den2 INT NOT NULL DEFAULT 0,
  den3 INT NOT NULL DEFAULT 0,
  den4 INT NOT NULL DEFAULT 0,
  den5 INT NOT NULL DEFAULT 0,
  den6 INT NOT NULL DEFAULT 0,
  slozenost INT NOT NULL DEFAULT 0,
  uslovi INT NOT NULL DEFAULT 0,
  zdrav INT NOT NULL DEFAULT 0,
  vkup_odmor INT NOT NULL DEFAULT 0,
  isk_odmor INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpl_obrazec1),
  UNIQUE KEY pl_obrazec1_employee (knig, client, godina, sifra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Safety at work: for each partner firm of a client and each kind of subject
-- (vid 1 employees, 2 work equipment, 3 measuring places) the subjects, the
-- plan of periodic activities with their periods in years, the records of
-- activities carried out and one line per subject covered by a record. A
-- line's `sledno` is the date the activity falls due again; `zasledno` 1
-- marks the lines the due lists read. The joins (kcvs, kcvk, kcfvb, cfirma)
-- are kept by the program; the subject and record keys are unique so that
-- two workstations never number the same subject or record twice.
CREATE TABLE IF NOT EXISTS bezb_vm (
  idbezb_vm INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  sifra INT NOT NULL DEFAULT 0,
  kcvs VARCHAR(32) NOT NULL DEFAULT '',
  naziv VARCHAR(120) NOT NULL DEFAULT '',
  zbirno VARCHAR(120) NOT NULL DEFAULT '',
  data DATE NULL,
  rmesto VARCHAR(25) NOT NULL DEFAULT '',
  aktiven SMALLINT NOT NULL DEFAULT 1,
  zg_rizik SMALLINT NOT NULL DEFAULT 0,
  proizvoditel VARCHAR(45) NOT NULL DEFAULT '',
  gproizv INT NOT NULL DEFAULT 0,
  oznaka VARCHAR(45) NOT NULL DEFAULT '',
  energija VARCHAR(25) NOT NULL DEFAULT '',
  PRIMARY KEY (idbezb_vm),
  UNIQUE KEY bezb_vm_kcvs (kcvs),
  KEY bezb_vm_owner (knig, client, firma, vid, sifra)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS bezb_plan (
  idbezb_plan INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  kod VARCHAR(6) NOT NULL DEFAULT '',
  opis VARCHAR(60) NOT NULL DEFAULT '',
  period1 INT NOT NULL DEFAULT 0,
  period2 INT NOT NULL DEFAULT 0,
  kcvk VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idbezb_plan),
  KEY bezb_plan_kcvk (kcvk),
  KEY bezb_plan_owner (knig, client, firma, vid, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS bezb_akt1 (
  idbezb_akt1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  oznaka VARCHAR(15) NOT NULL DEFAULT '',
  kod VARCHAR(6) NOT NULL DEFAULT '',
  kcvk VARCHAR(45) NOT NULL DEFAULT '',
  data DATE NULL,
  izveduvac VARCHAR(60) NOT NULL DEFAULT '',
  izved0 SMALLINT NOT NULL DEFAULT 1,
  zakl SMALLINT NOT NULL DEFAULT 0,
  faktura VARCHAR(15) NOT NULL DEFAULT '',
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  kcfvb VARCHAR(45) NOT NULL DEFAULT '',
  link1 VARCHAR(150) NOT NULL DEFAULT '',
  PRIMARY KEY (idbezb_akt1),
  UNIQUE KEY bezb_akt1_kcfvb (kcfvb),
  KEY bezb_akt1_owner (knig, client, firma, vid, data),
  KEY bezb_akt1_number (knig, client, godina, vid, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS bezb_akt2 (
  idbezb_akt2 INT NOT NULL AUTO_INCREMENT,
  kcfvb VARCHAR(45) NOT NULL DEFAULT '',
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  sifra INT NOT NULL DEFAULT 0,
  kcvs VARCHAR(32) NOT NULL DEFAULT '',
  otcena INT NOT NULL DEFAULT 1,
  zabeleska VARCHAR(120) NOT NULL DEFAULT '',
  sledno DATE NULL,
  zasledno SMALLINT NOT NULL DEFAULT 0,
  uvb INT NOT NULL DEFAULT 0,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  link2 VARCHAR(150) NOT NULL DEFAULT '',
  PRIMARY KEY (idbezb_akt2),
  KEY bezb_akt2_record (kcfvb, zasledno),
  KEY bezb_akt2_subject (kcvs)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
