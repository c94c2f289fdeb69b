-- Help of the site scripts

/* One row per keyword of an imported help file: KIND the kind of file it helps with (2 PHP, 3 HTML, 4 style
   sheets, 5 JavaScript), NAME the help file's name, FILE_PATH its page below the kind's help folder (the
   help file's name, "/", the page as its contents name it). Of two rows with one kind and keyword the newer
   (higher ID) stays. */
CREATE TABLE SCRIPTS_DOC (
  ID INTEGER NOT NULL PRIMARY KEY,
  KIND INTEGER,
  NAME VARCHAR(255),
  KEYWORD VARCHAR(200),
  FILE_PATH VARCHAR(1000)
);
CREATE INDEX SCRIPTS_DOC_KEYWORD ON SCRIPTS_DOC (KIND, KEYWORD);
CREATE GENERATOR GEN_SCRIPTS_DOC_ID;
