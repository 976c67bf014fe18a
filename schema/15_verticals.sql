-- Vertical modules. For now only the paper mill's produced rolls, as far as
-- the goods area's barcode scanner reads them (a roll by its barcode: item,
-- serial number, quantity and class) and the sales area's reel workbook
-- reads them (a roll by its serial number: its two coded identifications);
-- the paper-mill module adds the rest.

CREATE TABLE IF NOT EXISTS proizv_pm (
  idproizv_pm INT NOT NULL AUTO_INCREMENT,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  barcode VARCHAR(26) NOT NULL DEFAULT '',
  itemno VARCHAR(20) NOT NULL DEFAULT '',
  serialno VARCHAR(30) NOT NULL DEFAULT '',
  me4 DECIMAL(18,4) NOT NULL DEFAULT 0,
  klasa INT NOT NULL DEFAULT 0,
  barcode1 VARCHAR(20) NOT NULL DEFAULT '',
  barcode2 VARCHAR(20) NOT NULL DEFAULT '',
  PRIMARY KEY (idproizv_pm),
  KEY proizv_pm_barcode (knig, client, barcode),
  KEY proizv_pm_serialno (knig, client, serialno)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
