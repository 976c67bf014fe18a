-- Production. For now only the bill-of-materials components, whose item
-- columns the goods area's item folding rewrites; the production area adds
-- the rest of the table and its other tables.

CREATE TABLE IF NOT EXISTS sostav2 (
  idsostav2 INT NOT NULL AUTO_INCREMENT,
  itemno2 VARCHAR(20) NOT NULL DEFAULT '',
  citemno2 VARCHAR(35) NOT NULL DEFAULT '',
  PRIMARY KEY (idsostav2),
  KEY sostav2_item (citemno2)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
