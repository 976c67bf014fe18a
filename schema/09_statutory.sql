-- Statutory reporting: the income sub-kinds of the advance personal-income-
-- tax returns with their rates (podprihodi, read only), the returns of a
-- client-year (epdd1) and their payee lines (epdd2), and the income kinds
-- (prihodi, read only). A return with a voucher number (nalog) keeps its
-- lines as they are. Amounts are whole denars kept in the money columns.

CREATE TABLE podprihodi (
  idpodprihodi INT NOT NULL AUTO_INCREMENT,
  prihod_kod INT NOT NULL DEFAULT 0,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  podpr_opis VARCHAR(200) NOT NULL DEFAULT '',
  procent INT NOT NULL DEFAULT 0,
  procent1 DECIMAL(9,4) NOT NULL DEFAULT 0,
  granica1 INT NOT NULL DEFAULT 0,
  poslob DECIMAL(9,4) NOT NULL DEFAULT 0,
  osl SMALLINT NOT NULL DEFAULT 0,
  vazi SMALLINT NOT NULL DEFAULT 1,
  PRIMARY KEY (idpodprihodi),
  KEY podprihodi_code (podprih_kodc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The income kinds the sub-kinds belong to (read only).
CREATE TABLE prihodi (
  idprihodi INT NOT NULL AUTO_INCREMENT,
  prihod_kod INT NOT NULL DEFAULT 0,
  prihod_opis VARCHAR(120) NOT NULL DEFAULT '',
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idprihodi),
  KEY prihodi_code (prihod_kodc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE epdd1 (
  idepdd1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  data DATE NULL,
  smetka VARCHAR(25) NOT NULL DEFAULT '',
  zabeleska VARCHAR(45) NOT NULL DEFAULT '',
  meil VARCHAR(45) NOT NULL DEFAULT '',
  folio VARCHAR(30) NOT NULL DEFAULT '',
  povikuva VARCHAR(20) NOT NULL DEFAULT '',
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  dataod DATE NULL,
  datado DATE NULL,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idepdd1),
  UNIQUE KEY epdd1_number (knig, client, godina, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE epdd2 (
  idepdd2 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  broj INT NOT NULL DEFAULT 0,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  srab INT NOT NULL DEFAULT 0,
  embg VARCHAR(25) NOT NULL DEFAULT '',
  ime VARCHAR(25) NOT NULL DEFAULT '',
  prezime VARCHAR(25) NOT NULL DEFAULT '',
  opstina INT NOT NULL DEFAULT 0,
  tip_prihod INT NOT NULL DEFAULT 0,
  prihod_kod INT NOT NULL DEFAULT 0,
  tipplat INT NOT NULL DEFAULT 0,
  procent INT NOT NULL DEFAULT 0,
  plice INT NOT NULL DEFAULT 0,
  osl SMALLINT NOT NULL DEFAULT 0,
  dataplat DATE NULL,
  prihod_kodc VARCHAR(10) NOT NULL DEFAULT '',
  podprih_kod INT NOT NULL DEFAULT 0,
  podprih_kodc VARCHAR(12) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  avans DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  bezdan DECIMAL(18,4) NOT NULL DEFAULT 0,
  pdd DECIMAL(18,4) NOT NULL DEFAULT 0,
  odbitoci DECIMAL(18,4) NOT NULL DEFAULT 0,
  isddv SMALLINT NOT NULL DEFAULT 0,
  ddv DECIMAL(18,4) NOT NULL DEFAULT 0,
  transakciona VARCHAR(25) NOT NULL DEFAULT '',
  nacin SMALLINT NOT NULL DEFAULT 1,
  PRIMARY KEY (idepdd2),
  KEY epdd2_return (knig, client, godina, broj),
  KEY epdd2_payee (knig, client, godina, firma)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The annual accounts. xml00: the registry's position definitions per form
-- set and year (installation data, read only); xml01: the tenant's formulas,
-- one per form set, year and position, shared by all its clients; xml02: the
-- values of a client-year, one per position; xml03: the filing header of a
-- client-year. Positions are `aop` plus `isp` (empty, or "isp" for the
-- value-adjustment row). Amounts of the returns are whole denars.
CREATE TABLE IF NOT EXISTS xml00 (
  idxml00 INT NOT NULL AUTO_INCREMENT,
  obrazec INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  vid VARCHAR(3) NOT NULL DEFAULT '',
  aop INT NOT NULL DEFAULT 0,
  red1 INT NOT NULL DEFAULT 0,
  red2 VARCHAR(5) NOT NULL DEFAULT '',
  nivo INT NOT NULL DEFAULT 1,
  opis VARCHAR(150) NOT NULL DEFAULT '',
  formula VARCHAR(150) NOT NULL DEFAULT '',
  caop VARCHAR(3) NOT NULL DEFAULT '',
  nnula SMALLINT NOT NULL DEFAULT 0,
  formula3 VARCHAR(150) NOT NULL DEFAULT '',
  isp VARCHAR(3) NOT NULL DEFAULT '',
  PRIMARY KEY (idxml00),
  UNIQUE KEY xml00_position (obrazec, godina, aop, isp)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS xml01 (
  idxml01 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  obrazec INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  aop INT NOT NULL DEFAULT 0,
  isp VARCHAR(3) NOT NULL DEFAULT '',
  formula2 VARCHAR(150) NOT NULL DEFAULT '',
  nnula SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idxml01),
  UNIQUE KEY xml01_position (knig, obrazec, godina, aop, isp)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS xml02 (
  idxml02 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  aop INT NOT NULL DEFAULT 0,
  isp VARCHAR(3) NOT NULL DEFAULT '',
  tekovna2 INT NOT NULL DEFAULT 0,
  minata2 INT NOT NULL DEFAULT 0,
  tekovna3 INT NOT NULL DEFAULT 0,
  minata3 INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idxml02),
  UNIQUE KEY xml02_position (kcg, aop, isp)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS xml03 (
  idxml03 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  dejnost0 INT NOT NULL DEFAULT 0,
  dejnost1 INT NOT NULL DEFAULT 0,
  dejnost2 INT NOT NULL DEFAULT 0,
  dejnost3 INT NOT NULL DEFAULT 0,
  prihod0 INT NOT NULL DEFAULT 0,
  prihod1 INT NOT NULL DEFAULT 0,
  prihod2 INT NOT NULL DEFAULT 0,
  prihod3 INT NOT NULL DEFAULT 0,
  meseci VARCHAR(5) NOT NULL DEFAULT '12',
  period VARCHAR(5) NOT NULL DEFAULT '1',
  leid VARCHAR(10) NOT NULL DEFAULT '',
  dokument VARCHAR(5) NOT NULL DEFAULT '110',
  aatip VARCHAR(5) NOT NULL DEFAULT '122',
  data DATE NULL,
  znalog VARCHAR(12) NOT NULL DEFAULT '90-0001',
  PRIMARY KEY (idxml03),
  UNIQUE KEY xml03_client_year (kcg)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The registry's activity list, the kinds of company and the verification
-- rules of a form set and year: installation data, read only.
CREATE TABLE IF NOT EXISTS xml_dejnosti (
  idxml_dejnosti INT NOT NULL AUTO_INCREMENT,
  kod INT NOT NULL DEFAULT 0,
  opis VARCHAR(200) NOT NULL DEFAULT '',
  PRIMARY KEY (idxml_dejnosti),
  UNIQUE KEY xml_dejnosti_code (kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS xml_drustva (
  idxml_drustva INT NOT NULL AUTO_INCREMENT,
  obrazec INT NOT NULL DEFAULT 0,
  opis VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (idxml_drustva),
  UNIQUE KEY xml_drustva_set (obrazec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS xml_test (
  idxml_test INT NOT NULL AUTO_INCREMENT,
  godina INT NOT NULL DEFAULT 0,
  obrazec INT NOT NULL DEFAULT 0,
  pravilo INT NOT NULL DEFAULT 0,
  opis VARCHAR(150) NOT NULL DEFAULT '',
  uslov1 VARCHAR(100) NOT NULL DEFAULT '',
  uslov2 VARCHAR(100) NOT NULL DEFAULT '',
  uslov3 VARCHAR(100) NOT NULL DEFAULT '',
  togas VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (idxml_test),
  UNIQUE KEY xml_test_rule (obrazec, godina, pravilo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tax office's forms: the central definitions of each form (obrazci0)
-- and their positions with two reference formulas (obrazci1), read only and
-- shipped as installation data; the tenant's own formula rows (obrazcik1),
-- copied from the central rows and then edited by the office; one row per
-- return of a client-year (obrazcik0, whole denars); the invoice lists a
-- return carries (obrtabeli: PRED, IPDO, IPDOP).
CREATE TABLE IF NOT EXISTS obrazci0 (
  idobrazci0 INT NOT NULL AUTO_INCREMENT,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  obrazec_opis VARCHAR(45) NOT NULL DEFAULT '',
  PRIMARY KEY (idobrazci0),
  UNIQUE KEY obrazci0_form (obrazec)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS obrazci1 (
  idobrazci1 INT NOT NULL AUTO_INCREMENT,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  kod VARCHAR(5) NOT NULL DEFAULT '',
  formula VARCHAR(80) NOT NULL DEFAULT '',
  formula3 VARCHAR(80) NOT NULL DEFAULT '',
  opis VARCHAR(120) NOT NULL DEFAULT '',
  vid VARCHAR(5) NOT NULL DEFAULT '',
  xclr INT NOT NULL DEFAULT 0,
  preopis VARCHAR(8) NOT NULL DEFAULT '',
  PRIMARY KEY (idobrazci1),
  UNIQUE KEY obrazci1_position (obrazec, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS obrazcik1 (
  idobrazcik1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  kod VARCHAR(5) NOT NULL DEFAULT '',
  formula VARCHAR(80) NOT NULL DEFAULT '',
  konto_dolguva VARCHAR(10) NOT NULL DEFAULT '',
  konto_pobaruva VARCHAR(10) NOT NULL DEFAULT '',
  PRIMARY KEY (idobrazcik1),
  UNIQUE KEY obrazcik1_position (knig, obrazec, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS obrazcik0 (
  idobrazcik0 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  no INT NOT NULL DEFAULT 0,
  data1 DATE NULL,
  data2 DATE NULL,
  pole01 INT NOT NULL DEFAULT 0, pole02 INT NOT NULL DEFAULT 0, pole03 INT NOT NULL DEFAULT 0,
  pole04 INT NOT NULL DEFAULT 0, pole05 INT NOT NULL DEFAULT 0, pole06 INT NOT NULL DEFAULT 0,
  pole07 INT NOT NULL DEFAULT 0, pole08 INT NOT NULL DEFAULT 0, pole09 INT NOT NULL DEFAULT 0,
  pole10 INT NOT NULL DEFAULT 0, pole11 INT NOT NULL DEFAULT 0, pole12 INT NOT NULL DEFAULT 0,
  pole13 INT NOT NULL DEFAULT 0, pole14 INT NOT NULL DEFAULT 0, pole15 INT NOT NULL DEFAULT 0,
  pole16 INT NOT NULL DEFAULT 0, pole17 INT NOT NULL DEFAULT 0, pole18 INT NOT NULL DEFAULT 0,
  pole19 INT NOT NULL DEFAULT 0, pole20 INT NOT NULL DEFAULT 0, pole21 INT NOT NULL DEFAULT 0,
  pole22 INT NOT NULL DEFAULT 0, pole23 INT NOT NULL DEFAULT 0, pole24 INT NOT NULL DEFAULT 0,
  pole25 INT NOT NULL DEFAULT 0, pole26 INT NOT NULL DEFAULT 0, pole27 INT NOT NULL DEFAULT 0,
  pole28 INT NOT NULL DEFAULT 0, pole29 INT NOT NULL DEFAULT 0, pole30 INT NOT NULL DEFAULT 0,
  pole31 INT NOT NULL DEFAULT 0, pole32 INT NOT NULL DEFAULT 0,
  polep1 INT NOT NULL DEFAULT 0, polep2 INT NOT NULL DEFAULT 0, polep3 INT NOT NULL DEFAULT 0,
  polep4 INT NOT NULL DEFAULT 0, polep5 INT NOT NULL DEFAULT 0, polep6 INT NOT NULL DEFAULT 0,
  polep7 INT NOT NULL DEFAULT 0,
  drugo VARCHAR(45) NOT NULL DEFAULT '',
  zapovrat SMALLINT NOT NULL DEFAULT 0,
  otstapuvanje SMALLINT NOT NULL DEFAULT 0,
  pred_sostojba2 DATE NULL,
  pred_sostojba INT NOT NULL DEFAULT 0,
  pred_ddv INT NOT NULL DEFAULT 0,
  ipdo INT NOT NULL DEFAULT 0,
  ipdop INT NOT NULL DEFAULT 0,
  ipdopd INT NOT NULL DEFAULT 0,
  nalog VARCHAR(12) NOT NULL DEFAULT '',
  PRIMARY KEY (idobrazcik0),
  UNIQUE KEY obrazcik0_number (knig, client, godina, obrazec, no)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS obrtabeli (
  idobrtabeli INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  obrazec VARCHAR(10) NOT NULL DEFAULT '',
  vid VARCHAR(5) NOT NULL DEFAULT '',
  no INT NOT NULL DEFAULT 0,
  baraj VARCHAR(12) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  edb VARCHAR(18) NOT NULL DEFAULT '',
  naziv VARCHAR(80) NOT NULL DEFAULT '',
  iznosfak INT NOT NULL DEFAULT 0,
  iznosddv INT NOT NULL DEFAULT 0,
  datafakt DATE NULL,
  faktura VARCHAR(30) NOT NULL DEFAULT '',
  PRIMARY KEY (idobrtabeli),
  KEY obrtabeli_return (knig, client, godina, obrazec, no, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Profit tax. The client-year's amounts of the tax balance DB, one row per
-- line code (the tenant's formulas are obrazcik1 rows of form "DB"); the
-- monthly profit-tax advances: the revaluation percentage of each month
-- (mdbpr, per tenant and year, shared by its clients), the year's figures
-- of a client (mdb1) and one row per month (mdb2). Amounts are whole denars.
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

-- Default-interest lists of a client-year (kcg = knig#client#year): the
-- header with its partner and totals, the items with their interest, and
-- the reference-rate tables of a tenant per rate kind.
CREATE TABLE IF NOT EXISTS kamati1 (
  idkamati1 INT NOT NULL AUTO_INCREMENT,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  data DATE NULL,
  opis VARCHAR(80) NOT NULL DEFAULT '',
  firma INT NOT NULL DEFAULT 0,
  cfirma VARCHAR(22) NOT NULL DEFAULT '',
  zbirosn DECIMAL(18,4) NOT NULL DEFAULT 0,
  zbirkam DECIMAL(18,4) NOT NULL DEFAULT 0,
  data3 DATE NULL,
  valuta VARCHAR(3) NOT NULL DEFAULT 'ДЕН',
  vid INT NOT NULL DEFAULT 1,
  knig INT NOT NULL DEFAULT 0,
  fir_ime VARCHAR(120) NOT NULL DEFAULT '',
  fir_mesto VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idkamati1),
  UNIQUE KEY kamati1_number (kcg, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS kamati2 (
  idkamati2 INT NOT NULL AUTO_INCREMENT,
  kcg VARCHAR(22) NOT NULL DEFAULT '',
  broj INT NOT NULL DEFAULT 0,
  faktura VARCHAR(15) NOT NULL DEFAULT '',
  plakjanje VARCHAR(15) NOT NULL DEFAULT '',
  data1 DATE NULL,
  data2 DATE NULL,
  data3 DATE NULL,
  osnovica DECIMAL(18,4) NOT NULL DEFAULT 0,
  kamata DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idkamati2),
  KEY kamati2_list (kcg, broj)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS kam_stapki (
  idkam_stapki INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  vid INT NOT NULL DEFAULT 0,
  data DATE NULL,
  stapka DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idkam_stapki),
  KEY kam_stapki_kind (knig, vid, data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The notes to the annual accounts. beleski00: the rows of notes 7 to 20
-- (installation data, read only): `vid` "A" a table heading, "B" a
-- sub-heading, "V" a row with amounts; "[T]" and "[P]" in `opis` stand for
-- the current and the previous year; `xclr` the row of the notes workbook.
-- beleski0: the text notes of a client (one row per tenant and client, the
-- same for every year). beleski1: the tenant's formulas of the note rows,
-- shared by its clients. beleski2: the amounts of a client-year, one row per
-- note row, so that one client's amounts never show for another.
CREATE TABLE IF NOT EXISTS beleski00 (
  idbeleski00 INT NOT NULL AUTO_INCREMENT,
  grp INT NOT NULL DEFAULT 0,
  red INT NOT NULL DEFAULT 0,
  nkol INT NOT NULL DEFAULT 0,
  opis VARCHAR(120) NOT NULL DEFAULT '',
  xclr INT NOT NULL DEFAULT 0,
  vid VARCHAR(5) NOT NULL DEFAULT '',
  formula01 VARCHAR(180) NOT NULL DEFAULT '',
  formula02 VARCHAR(180) NOT NULL DEFAULT '',
  formula03 VARCHAR(180) NOT NULL DEFAULT '',
  formula04 VARCHAR(180) NOT NULL DEFAULT '',
  formula05 VARCHAR(180) NOT NULL DEFAULT '',
  PRIMARY KEY (idbeleski00),
  UNIQUE KEY beleski00_row (grp, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS beleski0 (
  idbeleski0 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  forma VARCHAR(15) NOT NULL DEFAULT '',
  regvloska VARCHAR(45) NOT NULL DEFAULT '',
  promeni TEXT NULL,
  povrzani TEXT NULL,
  osnovno INT NOT NULL DEFAULT 0,
  sredno INT NOT NULL DEFAULT 0,
  visoko INT NOT NULL DEFAULT 0,
  struktura TEXT NULL,
  drugipodatoci TEXT NULL,
  izjava2 TEXT NULL,
  info2 TEXT NULL,
  valuta VARCHAR(45) NOT NULL DEFAULT '',
  opis3 TEXT NULL,
  procenki4 TEXT NULL,
  promena5 TEXT NULL,
  rizik6 TEXT NULL,
  PRIMARY KEY (idbeleski0),
  UNIQUE KEY beleski0_client (knig, client)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS beleski1 (
  idbeleski1 INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  grp INT NOT NULL DEFAULT 0,
  red INT NOT NULL DEFAULT 0,
  formula1 VARCHAR(180) NOT NULL DEFAULT '',
  formula2 VARCHAR(180) NOT NULL DEFAULT '',
  formula3 VARCHAR(180) NOT NULL DEFAULT '',
  formula4 VARCHAR(180) NOT NULL DEFAULT '',
  formula5 VARCHAR(180) NOT NULL DEFAULT '',
  PRIMARY KEY (idbeleski1),
  UNIQUE KEY beleski1_row (knig, grp, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS beleski2 (
  idbeleski2 INT NOT NULL AUTO_INCREMENT,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  grp INT NOT NULL DEFAULT 0,
  red INT NOT NULL DEFAULT 0,
  iznos1 INT NOT NULL DEFAULT 0,
  iznos2 INT NOT NULL DEFAULT 0,
  iznos3 INT NOT NULL DEFAULT 0,
  iznos4 INT NOT NULL DEFAULT 0,
  iznos5 INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idbeleski2),
  UNIQUE KEY beleski2_row (kcg, grp, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
