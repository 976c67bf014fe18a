-- Payroll reports and income-tax returns.

-- Rows of the annual income returns of a client and year: `gioz` 1 the
-- annual personal-income-tax return per employee (a row per kind of income
-- `vid` and recipient), 2 the return of income paid to other recipients,
-- 3 the service-contract payments. Amounts in whole denars.
CREATE TABLE IF NOT EXISTS pdd_gi (
  idpdd_gi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  gioz INT NOT NULL DEFAULT 0,
  vid VARCHAR(5) NOT NULL DEFAULT '',
  kod VARCHAR(8) NOT NULL DEFAULT '',
  godmes VARCHAR(10) NOT NULL DEFAULT '',
  srab INT NULL,
  sfirma INT NOT NULL DEFAULT 0,
  baraj VARCHAR(20) NOT NULL DEFAULT '',
  embg VARCHAR(18) NOT NULL DEFAULT '',
  imeprez VARCHAR(40) NOT NULL DEFAULT '',
  adresa VARCHAR(40) NOT NULL DEFAULT '',
  bruto DECIMAL(18,4) NOT NULL DEFAULT 0,
  odbitoci DECIMAL(18,4) NOT NULL DEFAULT 0,
  danos DECIMAL(18,4) NOT NULL DEFAULT 0,
  persdan DECIMAL(18,4) NOT NULL DEFAULT 0,
  neto DECIMAL(18,4) NOT NULL DEFAULT 0,
  procent INT NOT NULL DEFAULT 0,
  -- the service contracts' own columns
  data DATE NULL,
  isplateno DECIMAL(18,4) NOT NULL DEFAULT 0,
  opis VARCHAR(100) NOT NULL DEFAULT '',
  csifra VARCHAR(20) NOT NULL DEFAULT '',
  ptrosok DECIMAL(18,4) NOT NULL DEFAULT 0,
  viddog VARCHAR(5) NOT NULL DEFAULT '',
  smetka VARCHAR(25) NOT NULL DEFAULT '',
  pio DECIMAL(18,4) NOT NULL DEFAULT 0,
  zdrav DECIMAL(18,4) NOT NULL DEFAULT 0,
  status SMALLINT NOT NULL DEFAULT 0,
  zbirno VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (idpdd_gi),
  KEY pdd_gi_return (kcg, gioz, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Kinds of income. The annual return's kinds belong to the tenant (`client`
-- 0, `kcg` empty); a kind with a `kcg` is a contract kind of one client and
-- year. `kod` is the tax office's income code of the kind.
CREATE TABLE IF NOT EXISTS pdd_givid (
  idpdd_givid INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  kcg VARCHAR(18) NOT NULL DEFAULT '',
  vid VARCHAR(5) NOT NULL DEFAULT '',
  opis VARCHAR(45) NOT NULL DEFAULT '',
  kod VARCHAR(8) NOT NULL DEFAULT '',
  programa VARCHAR(5) NOT NULL DEFAULT '',
  konto VARCHAR(10) NOT NULL DEFAULT '',
  bezprid SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idpdd_givid),
  UNIQUE KEY pdd_givid_key (knig, kcg, vid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The tax office's income codes (installation data, read only): `gioz` 1
-- the annual return per employee, 2 the return for other recipients;
-- `inp1` .. `inp7` name the XML elements of the code's columns.
CREATE TABLE IF NOT EXISTS pddgikod (
  idpddgikod INT NOT NULL AUTO_INCREMENT,
  gioz INT NOT NULL DEFAULT 0,
  kod VARCHAR(8) NOT NULL DEFAULT '',
  opis VARCHAR(180) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 0,
  inp1 VARCHAR(15) NOT NULL DEFAULT '',
  inp2 VARCHAR(15) NOT NULL DEFAULT '',
  inp3 VARCHAR(15) NOT NULL DEFAULT '',
  inp4 VARCHAR(15) NOT NULL DEFAULT '',
  inp5 VARCHAR(15) NOT NULL DEFAULT '',
  inp6 VARCHAR(15) NOT NULL DEFAULT '',
  inp7 VARCHAR(15) NOT NULL DEFAULT '',
  PRIMARY KEY (idpddgikod),
  UNIQUE KEY pddgikod_key (gioz, kod)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
