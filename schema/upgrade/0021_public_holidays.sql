-- The public holidays, for an installation made before them, as in
-- 05_payroll.sql. Their rows come with the installation data.
-- The public holidays (non-working days), the same for every tenant: the
-- later payroll window shows those of its month beside the calendar.
CREATE TABLE IF NOT EXISTS praznici (
  idpraznici INT NOT NULL AUTO_INCREMENT,
  data DATE NOT NULL,
  opis VARCHAR(60) NOT NULL DEFAULT '',
  PRIMARY KEY (idpraznici),
  UNIQUE KEY praznici_day (data)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
