/* The local database of one shop: reference copies of server tables, checked-out table sets, working
   copies, landing tables and caches. The program runs this script once on a new database, statements
   separated by ";". One section per subsystem; each section lists its tables, views, generators and
   triggers. Dialect 1: a DATE holds date and time, a double-quoted text is a string literal. */

-- Application shell

/* Ids of a tree node and its descendants, for queries that join a subtree. */
CREATE TABLE SUB_TREE (
  ID INTEGER NOT NULL
);
CREATE INDEX SUB_TREE_ID ON SUB_TREE (ID);

-- Server exchange

-- Content editing

-- Catalogue

-- Prices and merchandising

-- Orders, clients and reports

-- Site scripts and templates
