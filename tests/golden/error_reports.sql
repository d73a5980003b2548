-- run: @SCRIPT@
-- run: -c 'select 1 as one from dual; select * from no_such_table'
-- run: @DIR@
-- run: @DIR@/missing.sql
-- run: -d nosuch.so -c 'select 1 from dual'
-- run: -d 7.thread -c 'select 1 as one from dual'
-- A failure says where its statement starts (the line in the file or in
-- the -c text), then the SQLSTATE and Oracle's text once.  A script that
-- cannot be read and a driver that cannot be loaded say why (status 2);
-- -d takes a variant or a file name in the lib folder.
create table e (x number(1) primary key);
insert into e values (1); insert into e values (1);
select x,
       y
  from e;
/* a comment before */ insert into e
values (10);
