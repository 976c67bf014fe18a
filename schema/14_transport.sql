-- Transport. For now only the kinds of carriage, which production's
-- work-units window lists and edits; the transport module adds the rest.

CREATE TABLE IF NOT EXISTS tr_vidprev (
  idtr_vidprev INT NOT NULL AUTO_INCREMENT,
  vidprev VARCHAR(5) NOT NULL DEFAULT '',
  opis_prevoz VARCHAR(25) NOT NULL DEFAULT '',
  trebadog SMALLINT NOT NULL DEFAULT 1,
  PRIMARY KEY (idtr_vidprev),
  KEY tr_vidprev_code (vidprev)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
