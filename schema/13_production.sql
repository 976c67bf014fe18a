-- Production: bills of materials (a product's normative composition per
-- tenant product group: heads sostav1, lines sostav2) and work orders (one
-- production or service job of a client in a business year: rn_nalog with
-- its material lines rn_sostav and labour lines rn_raka), with the code
-- tables of kinds, labour codes, work units, model types and seasons.
-- Quantities, prices and values are exact (DECIMAL); the order's value
-- fields are whole denars.
-- The goods area's item folding rewrites sostav2's item columns.

CREATE TABLE IF NOT EXISTS sostav2 (
  idsostav2 INT NOT NULL AUTO_INCREMENT,
  citemno1 VARCHAR(45) NOT NULL DEFAULT '',
  verz VARCHAR(5) NOT NULL DEFAULT '',
  itemno2 VARCHAR(20) NOT NULL DEFAULT '',
  citemno2 VARCHAR(45) NOT NULL DEFAULT '',
  kol2 DECIMAL(18,4) NOT NULL DEFAULT 1,
  rezerva DECIMAL(18,4) NOT NULL DEFAULT 0,
  cel SMALLINT NOT NULL DEFAULT 0,
  mag VARCHAR(8) NOT NULL DEFAULT 'M1',
  knig INT NOT NULL DEFAULT 0,
  grupap INT NOT NULL DEFAULT 0,
  kcgmi VARCHAR(70) NOT NULL DEFAULT '',
  PRIMARY KEY (idsostav2),
  KEY sostav2_item (citemno2),
  KEY sostav2_head (citemno1, verz)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sostav1 (
  idsostav1 INT NOT NULL AUTO_INCREMENT,
  kn_pgr VARCHAR(12) NOT NULL DEFAULT '',
  knig INT NOT NULL DEFAULT 0,
  grupap INT NOT NULL DEFAULT 0,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  itemno1 VARCHAR(20) NOT NULL DEFAULT '',
  citemno1 VARCHAR(45) NOT NULL DEFAULT '',
  verz VARCHAR(5) NOT NULL DEFAULT '',
  kol1 DECIMAL(18,4) NOT NULL DEFAULT 1,
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idsostav1),
  KEY sostav1_group (kn_pgr, itemno1, verz),
  KEY sostav1_product (citemno1, verz)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_nalog (
  idrn_nalog INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  rn_vid VARCHAR(5) NOT NULL DEFAULT '',
  norderno INT NOT NULL DEFAULT 0,
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  orderno2 VARCHAR(15) NOT NULL DEFAULT '',
  itemno VARCHAR(20) NOT NULL DEFAULT '',
  citemno VARCHAR(45) NOT NULL DEFAULT '',
  verz VARCHAR(5) NOT NULL DEFAULT '',
  plankol DECIMAL(18,4) NOT NULL DEFAULT 0,
  proizvedeno DECIMAL(18,4) NOT NULL DEFAULT 0,
  zagotovi DECIMAL(18,4) NOT NULL DEFAULT 0,
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  data_start DATETIME NULL,
  data_kraj DATETIME NULL,
  data_isp DATETIME NULL,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  aktiven SMALLINT NOT NULL DEFAULT 1,
  spremen SMALLINT NOT NULL DEFAULT 0,
  pusten SMALLINT NOT NULL DEFAULT 0,
  status INT NOT NULL DEFAULT 0,
  vr_materijal INT NOT NULL DEFAULT 0,
  vr_raka INT NOT NULL DEFAULT 0,
  vr_trosok INT NOT NULL DEFAULT 0,
  vr_plus INT NOT NULL DEFAULT 0,
  vr_drugi INT NOT NULL DEFAULT 0,
  proc_plus INT NOT NULL DEFAULT 10,
  ponudeno INT NOT NULL DEFAULT 0,
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  vald VARCHAR(5) NOT NULL DEFAULT '',
  profaktura VARCHAR(15) NOT NULL DEFAULT '',
  plan_broj INT NOT NULL DEFAULT 0,
  ima_norm SMALLINT NOT NULL DEFAULT 0,
  opis1 VARCHAR(800) NOT NULL DEFAULT '',
  opis2 VARCHAR(800) NOT NULL DEFAULT '',
  objekt VARCHAR(120) NOT NULL DEFAULT '',
  porackakup VARCHAR(20) NOT NULL DEFAULT '',
  porackabroj INT NOT NULL DEFAULT 0,
  model VARCHAR(20) NOT NULL DEFAULT '',
  opismodel VARCHAR(45) NOT NULL DEFAULT '',
  opismaterijal VARCHAR(45) NOT NULL DEFAULT '',
  tip VARCHAR(5) NOT NULL DEFAULT '',
  zbirno VARCHAR(200) NOT NULL DEFAULT '',
  sezona VARCHAR(8) NOT NULL DEFAULT '',
  glavennalog VARCHAR(20) NOT NULL DEFAULT '',
  podnalog INT NOT NULL DEFAULT 0,
  skroeno INT NOT NULL DEFAULT 0,
  isporacano INT NOT NULL DEFAULT 0,
  poluproizvod SMALLINT NOT NULL DEFAULT 0,
  mzr_p VARCHAR(10) NOT NULL DEFAULT '',
  mzr_t VARCHAR(10) NOT NULL DEFAULT '',
  mzr_g VARCHAR(4) NOT NULL DEFAULT '',
  rp1 SMALLINT NOT NULL DEFAULT 0,
  rp2 SMALLINT NOT NULL DEFAULT 0,
  rp3 SMALLINT NOT NULL DEFAULT 0,
  rp4 SMALLINT NOT NULL DEFAULT 0,
  rp5 SMALLINT NOT NULL DEFAULT 0,
  fp1 SMALLINT NOT NULL DEFAULT 0,
  fp2 SMALLINT NOT NULL DEFAULT 0,
  fp3 SMALLINT NOT NULL DEFAULT 0,
  fp4 SMALLINT NOT NULL DEFAULT 0,
  fp5 SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idrn_nalog),
  UNIQUE KEY rn_nalog_number (knig, client, godina, rn_vid, norderno),
  KEY rn_nalog_code (corderno),
  KEY rn_nalog_plan (knig, client, godina, rn_vid, plan_broj),
  KEY rn_nalog_main (knig, client, glavennalog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_sostav (
  idrn_sostav INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  orderno VARCHAR(20) NOT NULL DEFAULT '',
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  itemno2 VARCHAR(20) NOT NULL DEFAULT '',
  citemno2 VARCHAR(45) NOT NULL DEFAULT '',
  opis_item VARCHAR(250) NOT NULL DEFAULT '',
  em VARCHAR(5) NOT NULL DEFAULT '',
  iso VARCHAR(20) NOT NULL DEFAULT '',
  rnedin VARCHAR(8) NOT NULL DEFAULT '',
  mag VARCHAR(8) NOT NULL DEFAULT '',
  kcgmi VARCHAR(70) NOT NULL DEFAULT '',
  kol1 DECIMAL(18,4) NOT NULL DEFAULT 1,
  rezerva DECIMAL(18,4) NOT NULL DEFAULT 0,
  cel SMALLINT NOT NULL DEFAULT 0,
  fiks SMALLINT NOT NULL DEFAULT 0,
  vleguva INT NOT NULL DEFAULT 0,
  vodezeni VARCHAR(2200) NOT NULL DEFAULT '',
  kol DECIMAL(18,4) NOT NULL DEFAULT 1,
  kol2 DECIMAL(18,4) NOT NULL DEFAULT 0,
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  tezina DECIMAL(18,4) NOT NULL DEFAULT 0,
  zaliha DECIMAL(18,4) NOT NULL DEFAULT 0,
  trebuvano DECIMAL(18,4) NOT NULL DEFAULT 0,
  rezerv DECIMAL(18,4) NOT NULL DEFAULT 0,
  poracano DECIMAL(18,4) NOT NULL DEFAULT 0,
  testrez DECIMAL(18,4) NOT NULL DEFAULT 0,
  status INT NOT NULL DEFAULT 0,
  moze INT NOT NULL DEFAULT 0,
  zabeleska VARCHAR(80) NOT NULL DEFAULT '',
  note VARCHAR(250) NOT NULL DEFAULT '',
  opis VARCHAR(120) NOT NULL DEFAULT '',
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  model1 VARCHAR(45) NOT NULL DEFAULT '',
  model2 VARCHAR(15) NOT NULL DEFAULT '',
  bm SMALLINT NOT NULL DEFAULT 0,
  osnoven SMALLINT NOT NULL DEFAULT 0,
  contrast SMALLINT NOT NULL DEFAULT 0,
  sbf VARCHAR(3) NOT NULL DEFAULT '',
  PRIMARY KEY (idrn_sostav),
  KEY rn_sostav_order (corderno, red),
  KEY rn_sostav_item (knig, client, citemno2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_raka (
  idrn_raka INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  corderno VARCHAR(45) NOT NULL DEFAULT '',
  kod VARCHAR(5) NOT NULL DEFAULT '',
  kck VARCHAR(18) NOT NULL DEFAULT '',
  nbroj INT NOT NULL DEFAULT 0,
  cas1 DECIMAL(18,4) NOT NULL DEFAULT 0,
  casvkup DECIMAL(18,4) NOT NULL DEFAULT 0,
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  iznos DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idrn_raka),
  KEY rn_raka_order (corderno),
  KEY rn_raka_code (kck)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_vidovi (
  idrn_vidovi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  rn_vid VARCHAR(5) NOT NULL DEFAULT '',
  opis_vid VARCHAR(30) NOT NULL DEFAULT '',
  presmetka SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idrn_vidovi),
  KEY rn_vidovi_client (knig, client, presmetka, rn_vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_kodraka (
  idrn_kodraka INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  kod VARCHAR(5) NOT NULL DEFAULT '',
  kck VARCHAR(18) NOT NULL DEFAULT '',
  r_opis VARCHAR(45) NOT NULL DEFAULT '',
  cena DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idrn_kodraka),
  KEY rn_kodraka_code (kck),
  KEY rn_kodraka_client (kn_cli, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_edinici (
  idrn_edinici INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  rnedin VARCHAR(8) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idrn_edinici),
  KEY rn_edinici_client (knig, client, rnedin)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS rn_modeltip (
  idrn_modeltip INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  tip VARCHAR(5) NOT NULL DEFAULT '',
  opis_tip VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (idrn_modeltip),
  KEY rn_modeltip_client (knig, client, tip)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS sezoni (
  idsezoni INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  sezona VARCHAR(8) NOT NULL DEFAULT '',
  opis_sezona VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idsezoni),
  KEY sezoni_client (knig, client, sezona)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
