-- env: KYTSQLDATEFORMAT=DD.MM.YYYY HH24:MI
-- The session date format comes from KYTSQLDATEFORMAT at connect: dates are
-- read and shown in it.
create table events (id number(2), at date);
insert into events values (1, '24.12.2023 18:30');
insert into events values (2, to_date('2024-02-29 07:05', 'YYYY-MM-DD HH24:MI'));
select id, at from events order by id;
select id, to_char(at, 'YYYY-MM-DD') as day from events order by id;
-- text in another format does not match the session's format
insert into events values (3, '2024-01-01 00:00:00');
select count(*) from events;
