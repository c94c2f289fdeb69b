-- Smart filter

/* The shop's stored search queries as the server sends them (read only): PLACE 0 the goods windows, 1 the
   orders, 2 the clients; SQL_TXT is a condition for the server's database. The smart filter offers them
   by ID and NAME. */
CREATE TABLE CUT_SMART_FILTER (
  ID INTEGER NOT NULL PRIMARY KEY,
  PLACE SMALLINT DEFAULT 0,
  NAME VARCHAR(255),
  SQL_TXT BLOB SUB_TYPE 1,
  POS INTEGER DEFAULT 0
);
CREATE INDEX CUT_SMART_FILTER_PLACE ON CUT_SMART_FILTER (PLACE, POS);
CREATE GENERATOR GEN_CUT_SMART_FILTER_ID;
