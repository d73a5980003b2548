-- kxsql: -a 0
-- One row per fetch (-a 0): every type, full-length and NULL values.
create table items (id number(4), name varchar2(5), code char(2), price number(7,2), added date);
insert into items values (1, 'abcde', 'x', 1.5, '2024-05-06 07:08:09');
insert into items values (2, null, null, null, null);
insert into items values (3, 'ab', 'yz', -20, '1999-12-31 23:59:59');
select id, name, code, price, added from items order by id;
select name from items where id > 100;
