-- Order editor: buyer search

/* The buyers the order editor's last search found on the server, one row per buyer and profile field
   (CUT_CLIENT_FIELD), as the server sent them; every search replaces the rows. */
CREATE TABLE SEARCH_CLIENT_FIELD (
  CLIENT_ID INTEGER NOT NULL,
  FIELD_ID INTEGER NOT NULL,
  CONTENT VARCHAR(1024),
  PRIMARY KEY (CLIENT_ID, FIELD_ID)
);
