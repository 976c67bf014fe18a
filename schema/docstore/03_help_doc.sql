-- The screenshot of a help-desk ticket, one row per ticket, stored when the
-- ticket is submitted.
CREATE TABLE IF NOT EXISTS help_doc (
  idhelp_doc INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  knig INT NOT NULL DEFAULT 0,
  client INT NOT NULL DEFAULT 0,
  zagodina INT NOT NULL DEFAULT 0,
  godina INT NOT NULL DEFAULT 0,
  tiket INT NOT NULL DEFAULT 0,
  user_id VARCHAR(5) NOT NULL DEFAULT '',
  comp_id VARCHAR(20) NOT NULL DEFAULT '',
  datavreme DATETIME NULL,
  screenfile LONGBLOB NULL,
  UNIQUE KEY help_doc_tiket (godina, tiket)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
