-- The demo managers' group is named in Russian, like the shop's other groups.
UPDATE user_group SET name = 'Менеджеры' WHERE name = 'Managers';
