-- Site scripts: the consoles, the search through the site's files and the table statistics

/* The site database's tables as the server console's tree shows them, in the server's order: the tables,
   their columns, keys and indexes. IS_KEY not empty marks a key (shown bold); KIND is the node's image. */
CREATE TABLE TABLE_LIST (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(255),
  TLEVEL INTEGER,
  ABSINDEX INTEGER,
  KIND INTEGER,
  IS_KEY VARCHAR(20),
  ATTRIB VARCHAR(1000)
);
CREATE GENERATOR GEN_TABLE_LIST_ID;

/* The hits of the last search through the site's files: the file and the passages around the text found,
   separated by lines of forty "-". Kept for the connection alone: a search writes nothing to the file, so its
   commit waits for no disk. */
CREATE GLOBAL TEMPORARY TABLE SCRIPTS_SEARCH (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(255),
  KIND INTEGER,
  PATH VARCHAR(250),
  CONTENT BLOB SUB_TYPE 1
) ON COMMIT PRESERVE ROWS;
CREATE GENERATOR GEN_SCRIPTS_SEARCH_ID;

/* Rows and sizes of the site database's tables, named without the site's prefix, as the server counts them. */
CREATE TABLE SYS_TABLE_STAT (
  NAME VARCHAR(255),
  HOW_ROWS INTEGER,
  DATA_LENGTH DOUBLE PRECISION,
  DATA_FREE DOUBLE PRECISION
);
