/* The local database of one shop: reference copies of server tables, checked-out table sets, working
   copies, landing tables and caches. The program runs this script once on a new database, statements
   separated by ";". The build joins the files of schema/ in the order of their names into Install.sql:
   one file per area (a window or a family of windows), each listing its tables, views, generators and
   triggers; a file opened with SET TERM closes it again. Dialect 1: a DATE holds date and time, a
   double-quoted text is a string literal. */
