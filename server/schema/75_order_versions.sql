-- What the stand-in does with a version's ORDER_TRANSPORT key: one notice per recipient of the version
-- ("buyer", "manager"), as a shop would send them by mail (lib/orderversions.php).
CREATE TABLE order_notice (
    id INTEGER PRIMARY KEY,
    version_id INTEGER NOT NULL,
    transport TEXT NOT NULL,
    recipient TEXT NOT NULL,
    made TEXT
);
INSERT INTO private_tables (name) VALUES ('order_notice');
