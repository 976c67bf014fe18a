-- The safety-at-work register's tables, as in 12_hr_assets.sql.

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
