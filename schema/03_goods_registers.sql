-- Small registers of the goods area that other subsystems read as well.

-- The client's plants or business units. Payroll reads the point value and
-- the sign; travel orders add the sign to their documents.
CREATE TABLE IF NOT EXISTS edinici (
  idedinici INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  edin VARCHAR(10) NOT NULL DEFAULT '',
  opis_edin VARCHAR(60) NOT NULL DEFAULT '',
  znak VARCHAR(8) NOT NULL DEFAULT '',
  ecenabod DECIMAL(18,4) NOT NULL DEFAULT 0,
  PRIMARY KEY (idedinici),
  KEY edinici_client (kn_cli, edin)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Brands of the tenant's item groups; items name them in parts.brend.
CREATE TABLE IF NOT EXISTS brendovi (
  idbrendovi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  grupap INT NOT NULL DEFAULT 0,
  brend VARCHAR(8) NOT NULL DEFAULT '',
  ime_brend VARCHAR(30) NOT NULL DEFAULT '',
  red INT NOT NULL DEFAULT 99,
  PRIMARY KEY (idbrendovi),
  KEY brendovi_group (knig, grupap, red)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The client's colour codes, which colour/size records and barcodes name.
CREATE TABLE IF NOT EXISTS colors (
  idcolors INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  icolor VARCHAR(4) NOT NULL DEFAULT '',
  opis_color VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idcolors),
  KEY colors_client (knig, client)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Customs tariffs of the tenant with their duty percent (import costing);
-- items name them in parts.ctarifa.
CREATE TABLE IF NOT EXISTS cartarifi (
  idcartarifi INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  ctarifa VARCHAR(15) NOT NULL DEFAULT '',
  cedm VARCHAR(5) NOT NULL DEFAULT '',
  cprocent DECIMAL(9,4) NOT NULL DEFAULT 0,
  copis VARCHAR(250) NOT NULL DEFAULT '',
  PRIMARY KEY (idcartarifi),
  KEY cartarifi_code (knig, ctarifa)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
