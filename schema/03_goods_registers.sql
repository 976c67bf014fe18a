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
