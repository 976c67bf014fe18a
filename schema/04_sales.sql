-- Sales: the web shop's exchange tasks, per client and workstation. Each
-- task writes the stock of up to seven warehouses to a file once a day
-- after its trigger time, or hands it to the shop's connector program.

CREATE TABLE IF NOT EXISTS web_task (
  idweb_task INT NOT NULL AUTO_INCREMENT,
  kn_cli VARCHAR(12) NOT NULL DEFAULT '',
  comp_id VARCHAR(60) NOT NULL DEFAULT '',
  aktiven SMALLINT NOT NULL DEFAULT 1,
  lasttime DATETIME NULL,
  vocas TIME NULL,
  mag VARCHAR(5) NOT NULL DEFAULT '',
  mag2 VARCHAR(5) NOT NULL DEFAULT '',
  mag3 VARCHAR(5) NOT NULL DEFAULT '',
  mag4 VARCHAR(5) NOT NULL DEFAULT '',
  mag5 VARCHAR(5) NOT NULL DEFAULT '',
  mag6 VARCHAR(5) NOT NULL DEFAULT '',
  mag7 VARCHAR(5) NOT NULL DEFAULT '',
  imefajl VARCHAR(150) NOT NULL DEFAULT '',
  api SMALLINT NOT NULL DEFAULT 0,
  PRIMARY KEY (idweb_task),
  KEY web_task_comp (kn_cli, comp_id, vocas)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
